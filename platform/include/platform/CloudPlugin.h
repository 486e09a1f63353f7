#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <platform/Json.h>

namespace platform {

// One message of the phone's cloud plugin: tag ("Firebase"), sender ("Authentication", "Firestore",
// "AdMob"), key, and data (a flag, a JSON text, a write result).
struct PluginMessage {
    std::string tag;
    std::string from;
    std::string key;
    Json data;
};

// The phone platform's native cloud plugin (Google sign-in and document operations, answered with
// tagged messages to one receiver), and the little the other platforms offer in its place.
class CloudPlugin {
public:
    using Receiver = std::function<void(const PluginMessage&)>;

    virtual ~CloudPlugin() = default;

    virtual std::string_view os_name() const = 0;  // "Android", "HTML5", "Linux"
    virtual bool has_plugin() const = 0;           // the native plugin named "Firebase" is there

    // Without the plugin, or before init, the operations do nothing and google_user is empty.
    virtual void init(Receiver receiver) = 0;
    virtual void authenticate_google() = 0;  // answered by "Authentication"/"Google"
    virtual std::string google_user() const = 0;
    virtual void load_document(const std::string& collection, const std::string& document, const std::string& callback_id) = 0;
    virtual void set_document(const std::string& collection, const std::string& document, const Json& data) = 0;  // "SetDocument"
    virtual void check_document(const std::string& collection, const std::string& document) = 0;                  // "checkForDocument"

    // In a browser: calls the hosting page's global function of that name, when the page defines one.
    // False when it does not (or off the web).
    virtual bool call_page_function(std::string_view name) = 0;
    virtual bool has_page_function(std::string_view name) const = 0;
};

// A platform without the native plugin (the desktop, the browser): every plugin operation does
// nothing, and no page function is there unless the platform has pages.
class AbsentCloudPlugin : public CloudPlugin {
public:
    bool has_plugin() const override { return false; }
    void init(Receiver) override {}
    void authenticate_google() override {}
    std::string google_user() const override { return {}; }
    void load_document(const std::string&, const std::string&, const std::string&) override {}
    void set_document(const std::string&, const std::string&, const Json&) override {}
    void check_document(const std::string&, const std::string&) override {}
    bool call_page_function(std::string_view) override { return false; }
    bool has_page_function(std::string_view) const override { return false; }
};

// A desktop has no cloud plugin: os "Linux", nothing happens.
std::unique_ptr<CloudPlugin> make_desktop_cloud_plugin();

// A stand-in for the Android plugin that a driver works by hand: it reports "Android" and the plugin,
// records every operation asked of it, and delivers the messages it is given to the receiver.
class ScriptedCloudPlugin : public CloudPlugin {
public:
    std::string_view os_name() const override { return "Android"; }
    bool has_plugin() const override { return true; }
    void init(Receiver receiver) override;
    void authenticate_google() override;
    std::string google_user() const override;
    void load_document(const std::string& collection, const std::string& document, const std::string& callback_id) override;
    void set_document(const std::string& collection, const std::string& document, const Json& data) override;
    void check_document(const std::string& collection, const std::string& document) override;
    bool call_page_function(std::string_view) override { return false; }
    bool has_page_function(std::string_view) const override { return false; }

    // What the plugin answers to google_user from now on (a JSON text, or anything else).
    void set_google_user(std::string text) { _google_user = std::move(text); }
    // False before init: a plugin with no receiver has nobody to tell.
    bool deliver(const PluginMessage& message);
    // The operations asked for since the last take, oldest first, as {"op": …, arguments…}.
    std::vector<Json> take_operations();

private:
    void _record(Json operation);

    Receiver _receiver;
    std::string _google_user;
    std::vector<Json> _operations;
};

}  // namespace platform
