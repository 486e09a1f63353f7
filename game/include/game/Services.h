#pragma once

#include "engine/Node.h"
#include "engine/SceneTree.h"

namespace platform {
class AccountClient;
class Browser;
class CloudPlugin;
class Console;
class DataDir;
class DocumentClient;
class Haptics;
class HttpClient;
class Random;
}  // namespace platform

namespace game {

class Auth;
class CheckNConnection;
class DailyChallenge;
class Front;
class Global;
class PlayerData;
struct Content;
struct Links;

// What a game hands to every node of its tree: the process-wide services and the platform.
class Services {
public:
    Global& global;  // the run
    Front& front;    // what is on screen: the screens the run calls, the back action
    const Content& content;
    platform::Random& random;
    platform::Console& console;
    platform::DataDir& data_dir;
    platform::HttpClient& http;
    platform::Browser& browser;
    platform::Haptics& haptics;
    PlayerData& profile;
    CheckNConnection& connection;
    // The online side: the account service (as events, and its client), the document database, and
    // the phone's cloud plugin.
    Auth& auth;
    platform::AccountClient& accounts;
    platform::DocumentClient& documents;
    platform::CloudPlugin& plugin;
    DailyChallenge& daily;  // today's shared run, its log and its board
    const Links& links;  // the pages' outside addresses
};

inline Services& services(const engine::Node& node) { return node.tree()->service<Services>(); }

}  // namespace game
