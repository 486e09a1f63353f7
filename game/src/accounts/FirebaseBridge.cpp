/*
 * Runs Google sign-in and the player's cloud profile through a platform plugin, whose answers come
 * back as messages rather than return values. On Android, _ready registers one callback, and
 * _on_firebase_receive_message sorts what arrives by sender and key. A sign-in stores the UID and
 * asks whether a profile document exists; that answer leads either to loading the document or to
 * writing the local record, and a loaded profile is merged into the profile service. The _firebase
 * flag gates the plugin requests, so without the plugin they do nothing. On a web page only the
 * sign-in itself is offered.
 */
#include "game/accounts/FirebaseBridge.h"

#include "engine/SceneTree.h"
#include "game/Services.h"
#include "game/accounts/AccountCalls.h"
#include "game/accounts/PlayerData.h"
#include "platform/Console.h"

namespace game {

using platform::Json;

namespace {

// The plugin's flag may come as a flag, a number or a text; "true or non-empty" counts.
bool truthy(const Json& data) {
    if (data.is_boolean()) return data.get<bool>();
    // A text counts by its length alone, so "false" and "0" are both true here, while the number 0
    // and an empty object are not.
    if (data.is_string()) return !data.get<std::string>().empty();
    if (data.is_number()) return data.get<double>() != 0;
    return !data.is_null() && !data.empty();
}

// A text is returned bare, because dumping it would put JSON quotes around it in the console line.
std::string shown(const Json& data) { return data.is_string() ? data.get<std::string>() : platform::dump_json(data); }

// JSON text from the plugin (or a map already); empty when nothing parses.
std::optional<Json> parsed(const Json& data) {
    if (data.is_object()) return data;
    if (!data.is_string()) return std::nullopt;
    auto j = platform::parse_json(data.get<std::string>());
    // The text "null" parses but holds nothing, so it counts as no value. Arrays and plain numbers
    // still get through, which is why the caller checks for an object itself.
    if (!j || j->is_null()) return std::nullopt;
    return j;
}

}  // namespace

FirebaseBridge::FirebaseBridge() : Node("FirebaseBridge") {}

void FirebaseBridge::_ready() {
    // Nothing else starts the bridge: it is started with the screens, and does nothing off Android.
    ready_firebase();
}

bool FirebaseBridge::_on_android() const { return services(*this).plugin.os_name() == ANDROID; }

void FirebaseBridge::ready_firebase() {
    auto& s = services(*this);
    if (!_on_android()) return;
    s.console.print("Running on Android");
    if (!s.plugin.has_plugin()) return;
    // Set before init, because the handlers' own requests check this flag: a message delivered
    // during init would otherwise find them switched off.
    _firebase = true;
    // The callback holds a bare this and can outlive the node; the weak token expires with the
    // node, and a late message is then dropped.
    std::weak_ptr<const void> self = life();
    s.plugin.init([this, self](const platform::PluginMessage& m) {
        if (!self.expired()) _on_firebase_receive_message(m.tag, m.from, m.key, m.data);
    });
    s.console.print("Firebase initialized!");
}

bool FirebaseBridge::can_sign_in_with_google() const {
    auto& s = services(*this);
    if (_on_android()) return _firebase;
    return s.plugin.os_name() == HTML5 && s.plugin.has_page_function("google_sign_in");
}

void FirebaseBridge::sign_in_with_google() {
    auto& s = services(*this);
    if (_on_android()) {
        if (_firebase) s.plugin.authenticate_google();
        return;
    }
    if (s.plugin.os_name() == HTML5 && !s.plugin.call_page_function("google_sign_in"))
        s.console.print("This page offers no google_sign_in: no Google sign-in here.");
}

std::string FirebaseBridge::get_google_user() const {
    // "No User" is not JSON, so _player_logged_in fails to parse it and stops before touching the
    // profile.
    if (!_on_android() || !_firebase) return "No User";
    return services(*this).plugin.google_user();
}

// The callback_id is how the answer is recognised: _player_profile_found passes "PlayerProfile",
// the same text the dispatcher compares with the message key. Change both together.
void FirebaseBridge::load_collection(const std::string& collection, const std::string& document, const std::string& callback_id) {
    if (_on_android() && _firebase) services(*this).plugin.load_document(collection, document, callback_id);
}

void FirebaseBridge::set_document_data(const std::string& collection, const std::string& document, const Json& data) {
    if (_on_android() && _firebase) services(*this).plugin.set_document(collection, document, data);
}

void FirebaseBridge::check_for_document(const std::string& collection, const std::string& document) {
    if (_on_android() && _firebase) services(*this).plugin.check_document(collection, document);
}

void FirebaseBridge::_on_firebase_receive_message(const std::string& tag, const std::string& from, const std::string& key,
                                                  const Json& data) {
    auto& console = services(*this).console;
    console.print("Firebase received message from " + from + " " + key);
    if (tag != "Firebase") return;
    if (from == "Authentication") {
        if (key == "Google" && truthy(data)) _player_logged_in();
    } else if (from == "Firestore") {
        if (key == "checkForDocument") {
            const bool found = truthy(data);
            console.print(std::string("Document found: ") + (found ? "true" : "false"));
            // False is a real answer here, not a failure to skip: it makes _player_profile_found
            // create the document.
            _player_profile_found(found);
        } else if (key == "PlayerProfile") {
            console.print("Collection received.");
            if (truthy(data))
                _on_recieve_player_profile(data);
            else
                console.print("No user profile in database.");
        } else if (key == "SetDocument") {
            console.print("Player Profile created: " + shown(data));
        }
    }
}

void FirebaseBridge::_player_logged_in() {
    auto& s = services(*this);
    // The group is told before the UID is stored, and also when no usable user record follows, so
    // a listener must not count on the new UID.
    tree()->call_group<LoginListener>("login", [](LoginListener& l) { l.player_logged_in(); });
    auto user = platform::parse_json(get_google_user());
    if (!user || !user->is_object()) return;
    const std::string uid = user->value("uid", "");
    if (uid.empty()) return;  // no account to tie anything to
    // The UID must be stored before the document check below, since _player_profile_found reads it
    // back from the profile service when the answer comes.
    s.profile.set_player_UID(uid);
    if (auto name = user->find("name"); name != user->end() && name->is_string()) s.profile.set_player_name(name->get<std::string>());
    s.console.print("Player UID " + uid);
    check_for_document("player_profiles", uid);
}

void FirebaseBridge::_player_profile_found(bool found) {
    auto& s = services(*this);
    const std::string& uid = s.profile.get_player_UID();
    if (found)
        load_collection("player_profiles", uid, "PlayerProfile");
    else
        set_document_data("player_profiles", uid, s.profile.record().to_json());
}

void FirebaseBridge::_on_recieve_player_profile(const Json& data) {
    auto profile = parsed(data);
    if (!profile || !profile->is_object()) return;
    // A profile through the plugin is merged like one read from the database.
    services(*this).profile.merge_profile(*profile);
}

}  // namespace game
