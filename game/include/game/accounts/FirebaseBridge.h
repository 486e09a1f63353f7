#pragma once

#include <string>

#include "engine/Node.h"
#include "platform/CloudPlugin.h"

namespace game {

// The phone's Google sign-in: wraps the native cloud plugin's operations behind a check of the
// platform's name, dispatches the plugin's tagged messages, and ties a Google sign-in to the profile.
// Off Android every operation does nothing, except that a web build hands the sign-in to its page.
class FirebaseBridge : public engine::Node {
public:
    static constexpr std::string_view ANDROID = "Android";
    static constexpr std::string_view HTML5 = "HTML5";

    FirebaseBridge();
    std::string_view type_name() const override { return "FirebaseBridge"; }

    void ready_firebase();
    void sign_in_with_google();
    // A Google sign-in can be offered here: the plugin on Android, a page function in a browser.
    bool can_sign_in_with_google() const;
    std::string get_google_user() const;
    void load_collection(const std::string& collection, const std::string& document, const std::string& callback_id = "Collections");
    void set_document_data(const std::string& collection, const std::string& document, const platform::Json& data);
    void check_for_document(const std::string& collection, const std::string& document);

protected:
    void _ready() override;

private:
    void _on_firebase_receive_message(const std::string& tag, const std::string& from, const std::string& key, const platform::Json& data);
    bool _on_android() const;
    void _player_logged_in();
    void _player_profile_found(bool found);
    void _on_recieve_player_profile(const platform::Json& data);

    bool _firebase = false;  // the plugin's handle is held
};

}  // namespace game
