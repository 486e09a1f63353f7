/*
 * Plays one game from JSON commands, one a line, and gives one answer line for each. handle_line
 * tries a short way for the plainest commands and sends the others through the JSON parser to
 * handle(); for controls both ways meet in _control_refusal and _act, where the engine's input
 * gate decides. The game runs on a virtual clock that moves when a wait command moves it. Once the
 * game has quit, _finished stays set and commands are refused. With a recorder in the options,
 * accepted input is passed to it after it has taken effect.
 */
#include "Driver.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#ifdef __EMSCRIPTEN__
#include "platform/WebPlatform.h"
#else
#include "Chart.h"
#endif
#include "engine/InputGate.h"
#include "engine/NodePath.h"
#include "engine/Ui.h"

namespace headless {

using platform::Json;

namespace {

// Answers carry "ok" in either case, and a refusal adds its words under "error".
Json fail(std::string error) { return Json{{"ok", false}, {"error", std::move(error)}}; }
Json done() { return Json{{"ok", true}}; }

// What bots send most: {"cmd":"...","path":"..."[,"value":N]} with plain strings (no escapes, ASCII)
// and a whole number of at most 15 digits. Anything else (other fields, escapes, repeated keys, reals,
// exponents, -0) is left to the JSON parser.
struct PlainCommand {
    // Views into the line that was read, so they are good only as long as that line is.
    std::string_view cmd, path;
    int64_t value = 0;
    // These tell a missing field from an empty text or a zero, and reveal a key that comes twice.
    bool has_cmd = false, has_path = false, has_value = false;
};

// False does not mean a bad command, just one for the JSON parser to judge. The checks may
// therefore be stricter than JSON but must never accept what the parser would refuse or read
// differently. After false, out may be half filled and must not be used.
bool read_plain_command(std::string_view line, PlainCommand& out) {
    // The one reading position, moved on by the three helpers below.
    size_t i = 0;
    auto space = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n' || line[i] == '\r')) ++i;
    };
    auto string = [&](std::string_view& s) {
        if (i >= line.size() || line[i] != '"') return false;
        const size_t start = ++i;
        for (; i < line.size(); ++i) {
            // Unsigned, so that bytes from 0x80 up are seen as large and not as negative numbers
            // below 0x20.
            const auto c = static_cast<unsigned char>(line[i]);
            if (c == '"') break;
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;
        }
        // The line ended before the closing quote.
        if (i >= line.size()) return false;
        s = line.substr(start, i - start);
        ++i;
        return true;
    };
    auto whole_number = [&](int64_t& v) {
        const bool negative = i < line.size() && line[i] == '-';
        if (negative) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
        const size_t digits = i - start;
        // Fifteen digits cannot overflow 64 bits, so the sum below needs no check. "0" passes;
        // "007" and "-0" do not. The test for no digits comes first, as line[start] may lie past
        // the end.
        if (digits == 0 || digits > 15 || (line[start] == '0' && (digits > 1 || negative))) return false;
        // In 12.5 or 1e3 the digits are just the start of a real number.
        if (i < line.size() && (line[i] == '.' || line[i] == 'e' || line[i] == 'E')) return false;
        v = 0;
        for (size_t k = start; k < i; ++k) v = v * 10 + (line[k] - '0');
        if (negative) v = -v;
        return true;
    };
    space();
    if (i >= line.size() || line[i] != '{') return false;
    ++i;
    for (;;) {
        std::string_view key, value;
        space();
        if (!string(key)) return false;
        space();
        if (i >= line.size() || line[i] != ':') return false;
        ++i;
        space();
        // A second "value" fails this test, is then read as a string and ends in one of the false
        // returns, as does a second "cmd" or "path".
        if (key == "value" && !out.has_value) {
            if (!whole_number(out.value)) return false;
            out.has_value = true;
        } else if (!string(value)) {
            return false;
        } else if (key == "cmd" && !out.has_cmd) {
            out.cmd = value;
            out.has_cmd = true;
        } else if (key == "path" && !out.has_path) {
            out.path = value;
            out.has_path = true;
        } else {
            return false;
        }
        space();
        // After a comma the loop wants another key, so a comma right before the closing brace is
        // refused, as JSON demands.
        if (i < line.size() && line[i] == ',') {
            ++i;
            continue;
        }
        if (i < line.size() && line[i] == '}') break;
        return false;
    }
    ++i;
    space();
    // Text after the closing brace, or an object without "cmd", also goes to the parser.
    return i == line.size() && out.has_cmd;
}

constexpr std::string_view OK = "{\"ok\":true}";

// What done() or fail(refusal) is written as: {"error":…,"ok":false} in the library's key order.
std::string answer_to(const std::string& refusal) {
    // An empty refusal means success. _act and _control_refusal keep to the same rule.
    if (refusal.empty()) return std::string(OK);
    std::string out = "{\"error\":";
    platform::append_json_string(out, refusal);
    out += ",\"ok\":false}";
    return out;
}

}  // namespace

// Settings come in three layers, and the later one wins: those built in, the environment if it may
// be read, then the options. An empty option leaves the earlier value standing.
platform::CloudEndpoints cloud_endpoints(const Options& o, std::string* problem) {
    platform::CloudSettings settings = platform::CloudSettings::from_build();
    if (o.read_environment) settings.apply_environment([](const char* name) { return std::getenv(name); }, problem);
    if (!o.auth_url.empty()) settings.auth_url = o.auth_url;
    if (!o.firestore_url.empty()) settings.firestore_url = o.firestore_url;
    if (!o.project_id.empty()) settings.project_id = o.project_id;
    if (!o.api_key.empty()) settings.api_key = o.api_key;
    return platform::CloudEndpoints::from(settings);
}

// Puts together the platform the game runs on, hands it over and starts the game. The options are
// kept, since later commands read the recorder and the network wait from them.
Driver::Driver(Options options, game::Content content) : _options(std::move(options)) {
    auto clock = std::make_unique<platform::VirtualClock>();
    // The plain pointer is taken before the clock is moved into the platform. The game owns it
    // from then on, and _wait sets the time through this pointer.
    _clock = clock.get();
    game::Platform p;
    p.clock = std::move(clock);
#ifdef __EMSCRIPTEN__
    // The web build of the driver replays run logs, which play offline.
    p.http = platform::make_offline_http_client();
    p.browser = platform::make_web_browser();
    p.haptics = platform::make_web_haptics();
#else
    p.http = _options.offline ? platform::make_offline_http_client() : platform::make_curl_http_client();
    p.browser = platform::make_system_browser();
    p.haptics = platform::make_desktop_haptics();
#endif
    p.data_dir = _options.data_dir.empty() ? platform::DataDir::default_root() : _options.data_dir;
    p.seed = _options.seed;
    p.probe_url = _options.probe_url;
    p.probe_timeout_seconds = _options.probe_timeout_seconds;
    p.cloud = cloud_endpoints(_options);
    p.keep_run = _options.keep_run;
    if (_options.android_plugin) {
        // As with the clock, ownership goes to the game and a plain pointer stays here. Without
        // the option _plugin stays unset, which _plugin_command tests for.
        auto plugin = std::make_unique<platform::ScriptedCloudPlugin>();
        _plugin = plugin.get();
        p.plugin = std::move(plugin);
    }
    _game = std::make_unique<game::Game>(std::move(p), std::move(content));
    _game->tree().set_change_tracking(false);
    _game->start();
}

// Answers the commonest commands without building JSON values. An empty result sends the line the
// general way, so it must be returned before the command has acted; otherwise the command would be
// carried out twice.
std::optional<std::string> Driver::_handle_plain(std::string_view line) {
    // A recorded session logs the parsed command: it takes the general way.
    PlainCommand c;
    // A finished game is left to the general way as well, which has the words for that refusal.
    if (_finished || _options.record || !read_plain_command(line, c)) return std::nullopt;
    engine::Node* root = _game->tree().root();
    // A value belongs to slide alone; the general way answers the rest.
    if (c.has_value && c.cmd != "slide") return std::nullopt;
    if (c.cmd == "tree" && root) {
        _game->tree().build_lazy_parts();
        engine::Node* node = root;
        // An unknown path is looked up again the general way, which asks for the error text that
        // is not asked for here.
        if (c.has_path && !(node = _resolve(*root, c.path, nullptr))) return std::nullopt;
        std::string out;
        out.reserve(512);
        out += "{\"ok\":true,\"tree\":";
        write_node(*node, out);
        out += '}';
        return out;
    }
    // A press has no fields of its own, so _act gets an empty object.
    if (c.cmd == "press" && c.has_path) return answer_to(_control_refusal("press", c.path, Json::object()));
    if (c.cmd == "state" && !c.has_path) {
        std::string out;
        out.reserve(2048);
        out += "{\"ok\":true,\"state\":";
        write_state(*_game, out);
        out += '}';
        return out;
    }
    if (c.cmd == "back" && !c.has_path) {
        _game->back();
        return std::string(OK);
    }
    if (c.cmd == "slide" && c.has_path && c.has_value) {
        // _act reads the number from a JSON command, so one is made with just that field.
        Json command = Json::object();
        command["value"] = c.value;
        return answer_to(_control_refusal("slide", c.path, command));
    }
    if (c.cmd == "log" && !c.has_path) {
        // {"lines":[...],"ok":true}: the library's key order.
        std::string out = "{\"lines\":[";
        bool first = true;
        for (const std::string& line : _game->console().take_lines()) {
            if (!first) out += ',';
            first = false;
            platform::append_json_string(out, line);
        }
        out += "],\"ok\":true}";
        return out;
    }
    return std::nullopt;
}

// Answers the complete lines in input and returns how many bytes were used up. The caller must
// keep the rest and pass it in again with what follows: of "a\nb" the first line is answered and 2
// returned, and "b" waits for its line end or for end_of_input.
size_t Driver::handle_input(std::string_view input, bool end_of_input, std::string& answers) {
    // Keeping is held for the whole batch and let go in the destructor, so it is released on every
    // way out, an exception included.
    struct Hold {
        game::Global& run;
        explicit Hold(game::Global& g) : run(g) { run.hold_keeping(true); }
        ~Hold() { run.hold_keeping(false); }
    } hold(_game->global());
    auto answer = [&](std::string_view line) {
        // Blank lines get no answer, so a caller that counts answers must not count them. The \r
        // covers lines that end in \r\n.
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
        answers += handle_line(line);
        answers += '\n';
    };
    size_t from = 0;
    // After a command that ends the game the loop stops, and from stands just behind that
    // command's line. What follows is neither answered nor counted as used.
    for (size_t nl; !_finished && (nl = input.find('\n', from)) != std::string_view::npos; from = nl + 1)
        answer(input.substr(from, nl - from));
    if (end_of_input && !_finished && from < input.size()) {
        answer(input.substr(from));
        from = input.size();
    }
    return from;
}

std::string Driver::handle_line(std::string_view line) {
    // The short way gives finished text, which goes out as it is.
    if (auto answer = _handle_plain(line)) return std::move(*answer);
    auto parsed = platform::parse_json(line);
    Json answer;
    if (!parsed) {
        answer = fail("bad JSON: the line is not a JSON value");
    } else {
        answer = handle(*parsed);
    }
    // The answer to most commands, written without building it.
    if (answer.is_object() && answer.size() == 1) {
        auto ok = answer.find("ok");
        // Just a lone "ok" that is true takes this exit; a refusal has two fields and is written
        // out below.
        if (ok != answer.end() && ok->is_boolean() && ok->get<bool>()) return std::string(OK);
    }
    // Invalid UTF-8 coming back from a typed text must not break the answer line.
    std::string out;
    out.reserve(256);
    platform::append_json(out, answer);
    return out;
}

// Any other word counts as input, an unknown one too, so it is to be asked about commands that
// have been accepted.
bool is_input_command(std::string_view cmd) {
    // Named by the reads, so that a new input command is logged without a second list to keep.
    return !cmd.empty() && cmd != "tree" && cmd != "state" && cmd != "log" && cmd != "chart";
}

// The way in for a parsed command. Recording happens here and not in _handle, so steps a command
// takes inside itself are not recorded on top of it.
Json Driver::handle(const Json& command) {
    Json answer = _handle(command);
    // Only what was accepted: a refused command changed nothing, so a replay needs no trace of it.
    if (_options.record && answer.value("ok", false) && is_input_command(command.value("cmd", std::string{}))) _options.record(command);
    return answer;
}

// For a caller that already holds the control and wants a JSON answer; act_quietly does the work.
Json Driver::act(const std::string& cmd, engine::Control& control, const Json& command) {
    std::string error = act_quietly(cmd, control, command);
    return error.empty() ? done() : fail(std::move(error));
}

// Returns the refusal, or an empty text on success. The control is given directly, without a path
// to look up.
std::string Driver::act_quietly(const std::string& cmd, engine::Control& control, const Json& command) {
    if (_finished) return "the game has quit";
    std::string error = _act(cmd, control, command);
    if (_options.record && error.empty()) {
        // The command may lack its name and path here, so a copy is completed with both. A replay
        // can then find the control by path alone. The path is read after the action, when the
        // control must still exist.
        Json logged = command;
        logged["cmd"] = cmd;
        logged["path"] = engine::node_path(control);
        _options.record(logged);
    }
    return error;
}

Json Driver::_handle(const Json& command) {
    if (!command.is_object()) return fail("bad command: expected a JSON object");
    auto cmd_it = command.find("cmd");
    if (cmd_it == command.end() || !cmd_it->is_string()) return fail("bad command: \"cmd\" must be a string");
    const std::string cmd = cmd_it->get<std::string>();
    // Comes after the checks of form, so a malformed command is told what is wrong with it even
    // when the game has quit.
    if (_finished) return fail("the game has quit");

    if (cmd == "tree") return _tree(command);
    if (cmd == "state") return Json{{"ok", true}, {"state", describe_state(*_game)}};
    if (cmd == "chart") return _chart(command);
    if (cmd == "log") return Json{{"ok", true}, {"lines", _game->console().take_lines()}};
    if (cmd == "plugin" || cmd == "plugin_calls") return _plugin_command(command);
    if (cmd == "back") {
        _game->back();
        return done();
    }
    if (cmd == "quit") {
        _game->quit();
        _finished = true;
        return done();
    }
    if (cmd == "key") {
        auto k = command.find("key");
        if (k == command.end() || !k->is_string() || k->get<std::string>().empty()) return fail("key: \"key\" must be a key name");
        // Without "pressed" the key counts as going down.
        bool pressed = true;
        if (auto p = command.find("pressed"); p != command.end()) {
            if (!p->is_boolean()) return fail("key: \"pressed\" must be true or false");
            pressed = p->get<bool>();
        }
        _game->key(k->get<std::string>(), pressed);
        // A key may make the game ask to quit, and from then on no command is taken.
        if (_game->quit_requested()) _finished = true;
        return done();
    }
    if (cmd == "touch") {
        auto x = command.find("x"), y = command.find("y"), p = command.find("pressed");
        if (x == command.end() || !x->is_number() || y == command.end() || !y->is_number())
            return fail("touch: \"x\" and \"y\" must be numbers");
        if (p == command.end() || !p->is_boolean()) return fail("touch: \"pressed\" must be true or false");
        _game->touch(x->get<double>(), y->get<double>(), p->get<bool>());
        return done();
    }
    if (cmd == "resize") {
        auto w = command.find("width"), h = command.find("height");
        // The bounds are tested on the number as a double, so whole and real numbers are both
        // accepted.
        auto size = [](const Json& v) { return v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1e6; };
        if (w == command.end() || !size(*w) || h == command.end() || !size(*h))
            return fail("resize: \"width\" and \"height\" must be numbers from 0 to 1,000,000");
        _game->resize(w->get<double>(), h->get<double>());
        return done();
    }
    if (cmd == "wait") {
        auto s = command.find("seconds");
        // The limit is 365 days, 31,536,000 seconds of game time.
        if (s == command.end() || !s->is_number() || s->get<double>() < 0 || s->get<double>() > 86400.0 * 365)
            return fail("wait: \"seconds\" must be a number from 0 to one year");
        return _wait(s->get<double>());
    }
    if (cmd == "continue") return _continue();
    // The seven that act on a control share one way. A name added here needs its own branch in
    // _act as well.
    if (cmd == "press" || cmd == "type" || cmd == "enter" || cmd == "blur" || cmd == "slide" || cmd == "toggle" || cmd == "tab")
        return _control_action(cmd, command);
    return fail("unknown command \"" + cmd + "\"");
}

// Gives null for a path that leads nowhere. A caller that has no use for the words passes null for
// error.
engine::Node* Driver::_resolve(engine::Node& root, std::string_view path, std::string* error) {
    // What a part builds only when looked at is built first: a path may lead into it.
    _game->tree().build_lazy_parts();
    // The tree keeps its nodes by name, so a path is found without walking it, whatever changed since.
    return engine::resolve_path(root, path, error);
}

// Three uses: read the calls made so far, set the signed-in user, or deliver a message to the
// bridge.
Json Driver::_plugin_command(const Json& command) {
    if (!_plugin) return fail("plugin: the driver plays no phone; start it with --android-plugin");
    if (command.value("cmd", "") == "plugin_calls") return Json{{"ok", true}, {"calls", _plugin->take_operations()}};
    // With this key present the command just sets the user, and message fields beside it are not
    // looked at.
    if (auto user = command.find("google_user"); user != command.end()) {
        if (!user->is_string() && !user->is_object()) return fail("plugin: \"google_user\" must be a JSON text or an object");
        // A string is handed on as it is, while an object is turned into JSON text first.
        _plugin->set_google_user(user->is_string() ? user->get<std::string>() : user->dump());
        return done();
    }
    platform::PluginMessage m;
    // A missing field takes the fallback. One of the wrong kind gives nothing, which the test
    // below turns into a refusal.
    auto text = [&](const char* name, std::string fallback) -> std::optional<std::string> {
        auto it = command.find(name);
        if (it == command.end()) return fallback;
        if (!it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto tag = text("tag", "Firebase"), from = text("from", ""), key = text("key", "");
    if (!tag || !from || !key) return fail("plugin: \"tag\", \"from\" and \"key\" must be strings");
    m.tag = *tag;
    m.from = *from;
    m.key = *key;
    if (auto d = command.find("data"); d != command.end()) m.data = *d;
    bool delivered = false;
    // Delivered from inside a tree event. The result comes out through the captured flag, so the
    // event must have run by the time run_event returns.
    _game->tree().run_event([&] { delivered = _plugin->deliver(m); });
    if (!delivered) return fail("plugin: the bridge has not initialised the plugin");
    return done();
}

Json Driver::_continue() {
    if (!_game->global().resumed_run()) return fail("continue: no kept run to continue in the data directory");
    // The way a player gets there: past the login screen as a guest, then Continue on the start menu.
    auto shown = [&](const char* path) {
        engine::Node* root = _game->tree().root();
        auto* c = root ? dynamic_cast<engine::Control*>(_resolve(*root, path, nullptr)) : nullptr;
        return c && c->is_visible_in_tree();
    };
    // The order is the player's. A button that is not in sight is skipped, so this also works when
    // the login screen is already behind or no notice is open.
    for (const char* path : {"Login/Buttons/ButtonSkipLogin", "NoticePopup/CloseButton", "StartMenu/MenuButtons/StartRunButton"}) {
        if (!shown(path)) continue;
        // Pressed through _control_action and not handle(), so a recording holds the one continue
        // command and not these presses as well.
        Json answer = _control_action("press", Json{{"path", path}});
        if (!answer.value("ok", false)) return answer;
    }
    // The presses may all have been taken without the run opening, so the outcome is checked
    // before the day is reported.
    if (!shown("BaseCity")) return fail("continue: the city did not come to the front");
    return Json{{"ok", true}, {"day", _game->global().current_day()}};
}

Json Driver::_tree(const Json& command) {
    engine::Node* root = _game->tree().root();
    if (!root) return fail("tree: no screen is built");
    _game->tree().build_lazy_parts();
    engine::Node* node = root;
    if (auto p = command.find("path"); p != command.end()) {
        if (!p->is_string()) return fail("tree: \"path\" must be a string");
        std::string error;
        node = _resolve(*root, p->get<std::string>(), &error);
        if (!node) return fail(error);
    }
    return Json{{"ok", true}, {"tree", describe_node(*node)}};
}

// Checks the form of the path. _control_at then turns the refusal into an answer, _control_refusal
// finds the control and _act works it.
Json Driver::_control_action(const std::string& cmd, const Json& command) {
    auto p = command.find("path");
    if (p == command.end() || !p->is_string()) return fail(cmd + ": \"path\" must be a string");
    return _control_at(cmd, p->get_ref<const std::string&>(), command);
}

Json Driver::_control_at(const std::string& cmd, std::string_view path, const Json& command) {
    std::string refused = _control_refusal(cmd, path, command);
    return refused.empty() ? done() : fail(std::move(refused));
}

// Shared by the short and the general way, so both refuse in the same words.
std::string Driver::_control_refusal(const std::string& cmd, std::string_view path, const Json& command) {
    engine::Node* root = _game->tree().root();
    std::string error;
    engine::Node* node = root ? _resolve(*root, path, &error) : nullptr;
    // Without a root nothing was looked up and error is still empty, hence the other words.
    if (!node) return error.empty() ? "no screen is built" : error;
    auto* control = dynamic_cast<engine::Control*>(node);
    if (!control) return cmd + ": " + engine::node_path(*node) + " is not a control";
    return _act(cmd, *control, command);
}

// Does one input on a control and returns why it was refused, or an empty text. It does not
// record, which is left to handle() and act_quietly.
std::string Driver::_act(const std::string& cmd, engine::Control& target, const Json& command) {
    engine::Control* control = &target;
    // The command's own fields first; whether the control takes the input is the engine's gate's to say.
    engine::InputGate gate(_game->tree());
    engine::InputVerdict verdict;
    if (cmd == "press") {
        verdict = gate.press(control);
    } else if (cmd == "toggle") {
        verdict = gate.toggle(control);
    } else if (cmd == "type") {
        auto t = command.find("text");
        if (t == command.end() || !t->is_string()) return "type: \"text\" must be a string";
        verdict = gate.type(control, t->get<std::string>());
    } else if (cmd == "enter") {
        verdict = gate.enter(control);
    } else if (cmd == "blur") {
        verdict = gate.blur(control);
    } else if (cmd == "slide") {
        auto v = command.find("value");
        if (v == command.end() || !v->is_number()) return "slide: \"value\" must be a number";
        verdict = gate.slide(control, v->get<double>());
    } else if (cmd == "tab") {
        auto i = command.find("index");
        // A real number is refused even when it is whole, such as 2.0.
        if (i == command.end() || !i->is_number_integer()) return "tab: \"index\" must be a whole number";
        verdict = gate.tab(control, i->get<int64_t>());
    } else {
        return "unknown command \"" + cmd + "\"";
    }
    if (!verdict) {
        std::string reason = verdict.reason();
        // A refusal without a reason still needs some text, because an empty one would read as
        // success.
        return reason.empty() ? std::string("refused") : reason;
    }
    // The input may have been the one that ends the game.
    if (_game->quit_requested()) _finished = true;
    return {};
}

Json Driver::_chart(const Json& command) {
#ifdef __EMSCRIPTEN__
    (void)command;
    return fail("chart: the web build draws the chart in the page");
#else
    const auto& run = _game->global();
    const auto days = chart_days(run);
    const std::string png = chart_png(days, run.total_days(), _game->content().shell);
    Json answer{{"ok", true}, {"days", chart_json(days)}};
    auto file = command.find("file");
    if (file == command.end()) {
        // Without a file name the picture travels inside the answer itself.
        answer["png"] = base64(png);
        return answer;
    }
    if (!file->is_string() || file->get<std::string>().empty()) return fail("chart: \"file\" must be a file name");
    std::ofstream out(file->get<std::string>(), std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Closed before the test, so that a failure in writing out the last buffered bytes is seen
    // too.
    out.close();
    if (!out) return fail("chart: cannot write " + file->get<std::string>());
    answer["file"] = *file;
    answer["bytes"] = png.size();
    return answer;
#endif
}

void Driver::_settle_network() {
    // Answers to requests in flight are waited for in real time, but never without bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(_options.network_wait);
    // First takes what is ready without waiting. The loop then waits in slices of 0.05 seconds
    // until nothing is in flight or the deadline has passed.
    _game->poll_network(0);
    while (_game->http().in_flight() > 0 && std::chrono::steady_clock::now() < deadline) _game->poll_network(0.05);
}

// Moves game time on by the given seconds, stopping at each timer on the way. From 10, a wait of 5
// with a timer at 12 that sets itself again every 2 seconds runs it at 12 and 14, sees 16 beyond
// 15, and ends at 15.
Json Driver::_wait(double seconds) {
    auto& tree = _game->tree();
    const double target = _clock->now() + seconds;
    _settle_network();
    // The next timer is asked for anew each round, because a timer or a network answer may have
    // started another inside the span.
    while (auto due = tree.next_timer_due()) {
        if (*due > target) break;
        // A timer that is already overdue runs at the present time, so the clock is not turned
        // back.
        if (*due > _clock->now()) _clock->set(*due);
        tree.run_due_timers();
        // Requests sent by the timers are given the chance to be answered before game time moves
        // further.
        _settle_network();
        if (_game->quit_requested()) break;
    }
    // The time left after the last timer passes too, and the full span is reached even if the game
    // asked to quit on the way.
    _clock->set(target);
    _settle_network();
    if (_game->quit_requested()) _finished = true;
    return done();
}

}  // namespace headless
