/*
 * Supplies a desktop plugin that overrides just the system name, and a scripted one that performs
 * nothing itself. The scripted plugin turns requests into JSON operations tagged with "op", which
 * wait until take_operations collects them. Messages travel the other way through deliver, which
 * needs a receiver from an earlier init.
 */
#include <platform/CloudPlugin.h>

namespace platform {

namespace {

class DesktopCloudPlugin final : public AbsentCloudPlugin {
public:
    std::string_view os_name() const override { return "Linux"; }
};

}  // namespace

std::unique_ptr<CloudPlugin> make_desktop_cloud_plugin() { return std::make_unique<DesktopCloudPlugin>(); }

void ScriptedCloudPlugin::init(Receiver receiver) {
    _receiver = std::move(receiver);
    _record({{"op", "init"}});
}

void ScriptedCloudPlugin::authenticate_google() { _record({{"op", "authenticate_google"}}); }

std::string ScriptedCloudPlugin::google_user() const { return _google_user; }

void ScriptedCloudPlugin::load_document(const std::string& collection, const std::string& document, const std::string& callback_id) {
    _record({{"op", "load_document"}, {"collection", collection}, {"document", document}, {"callback_id", callback_id}});
}

void ScriptedCloudPlugin::set_document(const std::string& collection, const std::string& document, const Json& data) {
    _record({{"op", "set_document"}, {"collection", collection}, {"document", document}, {"data", data}});
}

void ScriptedCloudPlugin::check_document(const std::string& collection, const std::string& document) {
    _record({{"op", "check_document"}, {"collection", collection}, {"document", document}});
}

// False when init has given no receiver; the message is then dropped, not kept for later.
bool ScriptedCloudPlugin::deliver(const PluginMessage& message) {
    if (!_receiver) return false;
    // A copy: the receiver may re-initialise the plugin while it runs.
    Receiver receiver = _receiver;
    receiver(message);
    return true;
}

std::vector<Json> ScriptedCloudPlugin::take_operations() {
    std::vector<Json> out;
    // The swap leaves the stored list empty, so an operation is handed out once, in recorded
    // order.
    out.swap(_operations);
    return out;
}

// At 10000 entries the oldest goes before the new one is added, so the newest 10000 remain.
void ScriptedCloudPlugin::_record(Json operation) {
    // Bounded like the console: a driver that never reads them cannot grow this without end.
    if (_operations.size() >= 10000) _operations.erase(_operations.begin());
    _operations.push_back(std::move(operation));
}

}  // namespace platform
