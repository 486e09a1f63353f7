/*
 * Runs the daily challenge: a run seeded from the UTC date, logged input by input, then posted
 * with its score. Starting seeds the generator, resets the run and opens the log; the scene tree
 * then reports an input to input_taken before it acts and to input_done afterwards, where its line
 * may be cut again or the finished run posted. The run number ties the log to one run, so a
 * restart ends the recording. The streak lives in a local file, while ranks come from the server's
 * board. The changed signal tells listeners to read the state again.
 */
#include "game/accounts/DailyChallenge.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/CivilDays.h"
#include "engine/NodePath.h"
#include "engine/SceneTree.h"
#include "engine/ui/Control.h"
#include "engine/ui/Slider.h"
#include "game/Calls.h"
#include "game/content/Fill.h"
#include "game/run/Global.h"
#include "platform/AccountClient.h"
#include "platform/Console.h"
#include "platform/DataDir.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "platform/Random.h"

namespace game {

using platform::Json;

namespace {

// Accepts strictly YYYY-MM-DD in the years 2000 to 2999. The day count is written before the last
// check, so callers may use it only when the result is true.
bool parse_day(std::string_view s, int64_t& days) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    auto digits = [&](size_t at, size_t n, unsigned& out) {
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + unsigned(s[i] - '0');
        }
        return true;
    };
    unsigned y = 0, m = 0, d = 0;
    if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return false;
    if (y < 2000 || y > 2999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    days = base::days_from_civil(y, m, d);
    return base::day_text(days) == s;  // 2026-02-30 does not come back as itself
}

int64_t unix_now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string error_message(const Json& answer, long status, const std::string& answered);

// Fields of an answer, with a fallback for a missing one or one of another type (no throw: the web build
// has no exceptions).
int64_t int_of(const Json& o, const char* key, int64_t fallback = 0) {
    // A number sent as text ("5") or as a fraction (5.0) counts as another type and gives the
    // fallback.
    auto it = o.find(key);
    return it != o.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}
std::string text_of(const Json& o, const char* key, std::string fallback = {}) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Prefers the service's own error.message; if that is missing or empty, it puts the HTTP status
// into the given text.
std::string error_message(const Json& answer, long status, const std::string& answered) {
    if (answer.is_object()) {
        auto e = answer.find("error");
        if (e != answer.end() && e->is_object()) {
            std::string m = text_of(*e, "message");
            if (!m.empty()) return m;
        }
    }
    return fill(answered, {{"status", std::to_string(status)}});
}

}  // namespace

// Works in UTC, so the day changes at the same moment for players in every time zone.
std::string utc_day(int64_t unix_seconds) {
    return base::day_text(base::day_of(unix_seconds));
}

bool is_day(std::string_view day) {
    int64_t days = 0;
    return parse_day(day, days);
}

std::string previous_day(std::string_view day) {
    int64_t days = 0;
    if (!parse_day(day, days)) return {};
    // Counting in days handles month ends: "2026-03-01" gives "2026-02-28".
    return base::day_text(days - 1);
}

// The same day must give the same seed on every machine, so a change to the prefix or a constant
// would change the run of every date. Unsigned overflow wraps by the language's rules and is part
// of the hash.
uint64_t daily_seed(std::string_view day) {
    // FNV-1a over a fixed prefix and the day, then splitmix64's finaliser to spread the bits.
    uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : std::string("velquor-daily/") + std::string(day)) {
        // The cast keeps the result the same whether char is signed or not.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

DailyChallenge::DailyChallenge(engine::SceneTree& tree, Global& run, const Front& front, platform::Random& random, platform::DataDir& data_dir,
                               platform::HttpClient& http, platform::AccountClient& accounts, platform::CloudEndpoints endpoints,
                               platform::Console& console, const ShellTexts& texts)
    : _texts(texts),
      _tree(tree),
      _run(run),
      _front(front),
      _random(random),
      _data_dir(data_dir),
      _http(http),
      _accounts(accounts),
      _endpoints(std::move(endpoints)),
      _console(console) {
    // The tree keeps a plain pointer to this object, so the destructor has to take it back.
    _tree.set_input_observer(this);
}

DailyChallenge::~DailyChallenge() {
    *_alive = false;
    // Checked first so that an observer set later by someone else stays in place.
    if (_tree.input_observer() == this) _tree.set_input_observer(nullptr);
}

// A day set in _today overrides the system clock.
std::string DailyChallenge::today() const { return _today.empty() ? utc_day(unix_now()) : _today; }

namespace {
struct Streak {
    std::string last;
    int days = 0;
};
// A file that is absent, unreadable as JSON or out of range gives an empty streak of 0 days, so a
// damaged file costs the streak and nothing more.
Streak read_streak(const platform::DataDir& dir) {
    Streak s;
    auto text = dir.read(DailyChallenge::STREAK_FILE);
    if (!text) return s;
    auto parsed = platform::parse_json(*text);
    if (!parsed || !parsed->is_object()) return s;
    auto last = parsed->find("last");
    auto days = parsed->find("streak");
    if (last == parsed->end() || !last->is_string() || !is_day(last->get<std::string>())) return s;
    // The upper bound also makes the later narrowing to int lossless.
    if (days == parsed->end() || !days->is_number_integer() || days->get<int64_t>() < 1 || days->get<int64_t>() > 1000000) return s;
    s.last = last->get<std::string>();
    s.days = static_cast<int>(days->get<int64_t>());
    return s;
}
}  // namespace

int DailyChallenge::streak() const {
    const Streak s = read_streak(_data_dir);
    const std::string now = today();
    // Yesterday still counts, because today's run can yet extend the streak. With 4 days ending on
    // 2026-03-09, this gives 4 on the 10th and 0 on the 11th; the file itself is not changed.
    return s.last == now || s.last == previous_day(now) ? s.days : 0;
}

bool DailyChallenge::played_today() const { return read_streak(_data_dir).last == today(); }

bool DailyChallenge::can_post() const { return _accounts.current() && !url("submit").empty(); }

std::optional<int64_t> DailyChallenge::own_rank() const {
    const platform::SignInRecord* me = _accounts.current();
    // A board fetched for another account, or without a sign-in, says nothing about this player's
    // rank.
    if (!me || !_board_loaded || _board.uid != me->local_id) return std::nullopt;
    return _board.rank;
}

bool DailyChallenge::posted_today() const {
    // Of the player signed in now: another account on this device still has its own run to play.
    const platform::SignInRecord* me = _accounts.current();
    if (!me) return false;
    const std::string now = today();
    // A post made in this session is known at once; a post from an earlier session shows up
    // through the board's rank below.
    if (_post == Post::Posted && _day == now && _posted_uid == me->local_id) return true;
    return _board.day == now && own_rank().has_value();
}

// Uses the day the run began, so one finished after midnight counts for its own day. A second run
// on that day changes nothing. After 4 days ending on 2026-03-09, a run of the 10th gives 5 and
// one of the 12th starts again at 1.
void DailyChallenge::_record_day_played() {
    Streak s = read_streak(_data_dir);
    if (s.last == _day) return;
    s.days = s.last == previous_day(_day) ? s.days + 1 : 1;
    s.last = _day;
    if (!_data_dir.write_atomic(STREAK_FILE, platform::dump_json(Json{{"last", s.last}, {"streak", s.days}})))
        _console.print("The daily streak could not be saved.");
}

void DailyChallenge::start() {
    // Fixed for the whole run, so the seed, the log and the streak agree even if midnight passes.
    _day = today();
    // Comes before the schedules and the reset, so that whatever they draw already follows the
    // day's seed.
    _random.set_run_seed(daily_seed(_day));
    // The inbox's schedules too, so that the run owes nothing to what came before it.
    _tree.call_group<InboxSchedule>("inbox_schedule", [](InboxSchedule& s) { s.restart_schedule(); });
    _run.reset_game();
    _run.leave_run_unkept();
    // Read after the reset, because a number that differs from this one is later taken as a sign
    // that another run has begun.
    _run_number = _run.run_number();
    _recording = true;
    _overflow = false;
    _post = Post::None;
    _post_message.clear();
    // The log is one JSON object per line, and this header comes first.
    _log = platform::dump_json(Json{{"log", "velquor-run"}, {"version", 1}, {"seed", daily_seed(_day)}, {"daily", _day}});
    _log += '\n';
    _console.print("Daily run of " + _day + " started.");
    changed.emit();
}

bool DailyChallenge::active() const { return _recording && _run.run_number() == _run_number && !_run.finished(); }

engine::Node* DailyChallenge::_city() const { return dynamic_cast<engine::Node*>(_front.city()); }

// The city itself counts as inside. A null node, or no city at all, gives false.
bool DailyChallenge::_in_city(const engine::Node* node) const {
    const engine::Node* city = _city();
    for (; node && city; node = node->parent())
        if (node == city) return true;
    return false;
}

void DailyChallenge::_append(const std::string& line) {
    // The extra 1 is the line break. A line that does not fit is dropped whole, which leaves a gap
    // in the log, so the flag stays set until the next start and keeps the run from being posted.
    if (_log.size() + line.size() + 1 > MAX_LOG_BYTES) {
        _overflow = true;
        return;
    }
    _log += line;
    _log += '\n';
}

void DailyChallenge::input_taken(const engine::InputNote& note) {
    if (!active()) {
        // Another run began (Restart, Replay, a rebuild): the daily run is over and the generator is the
        // game's own again.
        if (_recording && _run.run_number() != _run_number) {
            _recording = false;
            _random.set_run_seed(std::nullopt);
        }
        return;
    }
    // Only what reaches the run: the city's own controls, and back actions and gestures while the city
    // holds the back action. Menus and overlays outside the city do not change the run, and the server
    // plays the run without them.
    Json line;
    if (note.control) {
        if (!_in_city(note.control)) return;
        line = Json{{"cmd", note.cmd}, {"path", engine::node_path(*note.control)}};
        // The value the slider takes, within its range: the server refuses any other as no player's input.
        if (note.cmd == "slide")
            if (auto* s = dynamic_cast<const engine::Slider*>(note.control))
                line["value"] = std::clamp(static_cast<int64_t>(note.value), s->min(), s->max());
        if (note.cmd == "tab") line["index"] = note.index;
        if (note.cmd == "type") line["text"] = std::string(note.text);
    } else if (note.event) {
        if (!_in_city(_front.back_node())) return;
        const engine::InputEvent& e = *note.event;
        // Raw touches only feed the swipe detector, which nothing in a run listens to.
        if (note.cmd == "touch") return;
        line = Json{{"cmd", note.cmd}};
        if (note.cmd == "key") {
            line["key"] = e.key;
            line["pressed"] = e.pressed;
            // Whether the key was handled is known only after the event has run, so input_done
            // reads it through this pointer.
            _key = &e;
        }
    } else {
        return;
    }
    // Marks where this input's line begins, so that input_done can cut it off again.
    _line_start = _log.size();
    _append(platform::dump_json(line));
}

void DailyChallenge::input_done() {
    if (!_recording || _run.run_number() != _run_number) return;
    // Comes before the cuts below, so the input that ended the run keeps its line in the posted
    // log.
    if (_run.finished()) return _finish();
    // A key nothing took (every key, in a release build) did nothing; the developer's Escape is a back
    // action; the developer's other keys stay in the log, and the server refuses the run for them.
    if (_key && _line_start != std::string::npos && _line_start <= _log.size()) {
        if (!_key->handled) {
            _log.resize(_line_start);
        } else if (_key->key == "Escape") {
            // The key's line is replaced, not kept beside the new one, so the log holds a single
            // back action.
            _log.resize(_line_start);
            _append(platform::dump_json(Json{{"cmd", "back"}}));
        }
    }
    // An input that took the player away from the city (its Menu button) did nothing to the run; the
    // server, which never leaves the city, must not see it either.
    auto* city = dynamic_cast<engine::Control*>(_city());
    if (_line_start != std::string::npos && city && !city->is_visible_in_tree()) _log.resize(_line_start);
    _key = nullptr;
    // No line is pending now, so a call without a newly logged input cuts nothing.
    _line_start = std::string::npos;
}

void DailyChallenge::_finish() {
    _recording = false;
    // Hands the generator back to the game, or later runs would go on drawing from the day's seed.
    _random.set_run_seed(std::nullopt);
    // Done before the post, so the day counts for the streak even if the run cannot be sent.
    _record_day_played();
    _post_run();
    changed.emit();
}

// An empty result means the documents address lacks the expected part; can_post and load_board
// take that as having no service.
std::string DailyChallenge::url(std::string_view call) const {
    // The service sits beside the document database: ROOT/v1/projects/... becomes ROOT/velquor/daily/v1/.
    const std::string& docs = _endpoints.documents;
    const auto at = docs.find("/v1/projects/");
    if (at == std::string::npos) return {};
    return docs.substr(0, at) + std::string(API) + std::string(call);
}

void DailyChallenge::_post_run() {
    if (_overflow) {
        _post = Post::Refused;
        _post_message = _texts.daily_too_long;
        return;
    }
    const std::string address = url("submit");
    if (!can_post()) {
        _post = Post::Failed;
        _post_message = _texts.daily_sign_in;
        return;
    }
    _post = Post::Sending;
    _post_message = _texts.daily_posting;
    // Built now, so that a run started while the token is on its way cannot change what is sent.
    std::string body = platform::dump_json(Json{{"day", _day}, {"score", _run.final_score()}, {"log", _log}});
    std::weak_ptr<bool> alive = _alive;
    // The account is noted at the time of posting, as another may be signed in when the answer
    // comes. Reading current() without a check relies on can_post above.
    _accounts.id_token([this, alive, address, body = std::move(body), uid = _accounts.current()->local_id](platform::CloudResult<std::string> token) mutable {
        if (alive.expired()) return;
        if (!token.ok()) {
            _post = Post::Failed;
            _post_message = _texts.daily_sign_in;
            changed.emit();
            return;
        }
        platform::HttpRequest request;
        request.method = "POST";
        request.url = address;
        request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.value()}};
        request.body = std::move(body);
        request.timeout_seconds = 30;
        _http.send(std::move(request), [this, alive, uid = std::move(uid)](platform::HttpResponse response) {
            if (alive.expired()) return;
            auto answer = platform::parse_json(response.body);
            // The transport result is tested first, since the HTTP status means something only
            // once an answer has arrived.
            if (response.result != platform::HttpResult::Success) {
                _post = Post::Failed;
                _post_message = _texts.daily_no_connection;
            } else if (response.status == 200) {
                _post = Post::Posted;
                _posted_uid = uid;
                // A run begun before midnight goes to its own day's board, not to the one the menu shows.
                _post_message = _day == today() ? _texts.daily_posted : fill(_texts.daily_posted_on, {{"day", _day}});
            } else {
                _post = Post::Refused;
                // A body that is not JSON becomes an empty value here, which leads to the text
                // with the status.
                _post_message = error_message(answer.value_or(Json()), response.status, _texts.daily_server_answered);
            }
            _console.print("Daily post: " + _post_message);
            changed.emit();
            // The board is fetched again whatever the answer was, after listeners have been told
            // the outcome of the post.
            load_board();
        });
    });
}

void DailyChallenge::load_board() {
    const std::string address = url("board");
    if (address.empty()) return;
    // Kept with the request, so an answer that arrives after midnight is still filed under the day
    // it was asked for.
    const std::string day = today();
    std::weak_ptr<bool> alive = _alive;
    const std::string uid = _accounts.current() ? _accounts.current()->local_id : std::string();
    auto send = [this, alive, address, day, uid](std::optional<std::string> token) {
        if (alive.expired()) return;
        platform::HttpRequest request;
        request.url = address + "?day=" + day;
        if (token) request.headers = {{"Authorization", "Bearer " + *token}};
        // Without a token the uid is left blank, so that own_rank does not take an anonymous board
        // for the player's.
        _http.send(std::move(request), [this, alive, day, uid = token ? uid : std::string()](platform::HttpResponse response) {
            if (alive.expired()) return;
            auto answer = platform::parse_json(response.body);
            if (response.result != platform::HttpResult::Success || response.status != 200 || !answer || !answer->is_object()) {
                // A failed fetch sets the error and leaves the board loaded before it in place.
                _board_error = _texts.daily_board_failed;
                changed.emit();
                return;
            }
            // Filled aside and moved in when complete, so listeners do not see half a board.
            // Missing fields fall back to defaults, and entries that are not objects are skipped.
            DailyBoard board;
            board.day = day;
            board.uid = uid;
            board.players = int_of(*answer, "players");
            if (auto top = answer->find("top"); top != answer->end() && top->is_array()) {
                for (const Json& e : *top) {
                    if (!e.is_object()) continue;
                    DailyEntry entry;
                    entry.rank = int_of(e, "rank");
                    entry.player_name = text_of(e, "player_name", "Player");
                    entry.player_title = text_of(e, "player_title");
                    entry.icon_index = int_of(e, "icon_index");
                    entry.score = int_of(e, "score");
                    board.top.push_back(std::move(entry));
                }
            }
            if (auto you = answer->find("you"); you != answer->end() && you->is_object()) {
                board.rank = int_of(*you, "rank");
                board.score = int_of(*you, "score");
            }
            _board = std::move(board);
            _board_loaded = true;
            _board_error.clear();
            changed.emit();
        });
    };
    if (!_accounts.current()) return send(std::nullopt);
    _accounts.id_token([send](platform::CloudResult<std::string> token) {
        // A token that cannot be had does not stop the fetch: the board is then asked for
        // anonymously, without the player's own rank.
        send(token.ok() ? std::optional<std::string>(token.value()) : std::nullopt);
    });
}

}  // namespace game
