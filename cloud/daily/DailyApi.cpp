/*
 * Takes a player's daily run, has it checked, stores it and answers the day's ranking. A post goes
 * from handle through _submit to the checker, whose verdict callback calls _write; the commit's
 * callback then adds the score to the board in memory and answers. Cheap checks against the board
 * and the refusal count come before the checker, while the storage transaction has the last word
 * on duplicates. _posting and the refusal counts are shared by requests and callbacks under
 * _posting_mutex. The board is filled through _load from the documents _write stores.
 */
#include "cloud/daily/DailyApi.h"

#include <cstdio>

#include "base/CivilDays.h"
#include "cloud/Clock.h"
#include "cloud/documents/FirestoreValues.h"
#include "cloud/http/GoogleErrors.h"
#include "cloud/http/JsonBody.h"
#include "cloud/http/Url.h"

namespace velquor::cloud {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

std::string utc_day_of(int64_t unix_seconds) { return base::day_text(base::day_of(unix_seconds)); }

namespace {

// Checks the shape only, not the calendar: "2026-13-45" passes. The length is tested first, so the
// fixed positions can be read.
bool looks_like_day(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "03:00": the time of day the grace after midnight ends.
std::string grace_end() {
    char out[8];
    // Derived from the constant so that the message follows it: 10800 / 3600 is 3, and 10800 / 60
    // is 180, which % 60 leaves 0.
    std::snprintf(out, sizeof out, "%02d:%02d", int(DailyApi::LATE_POST_SECONDS / 3600), int(DailyApi::LATE_POST_SECONDS / 60 % 60));
    return out;
}

std::string already_posted(const std::string& day, const std::string& today) {
    return day == today ? "You have already posted today’s daily challenge." : "You have already posted the daily challenge of " + day + ".";
}

Response error(unsigned code, std::string_view status, std::string_view message) {
    auto res = firestore_error(code, status, message);
    // Answers here depend on the moment and the caller, so a cache must not replay an old refusal.
    res.set(http::field::cache_control, "no-store");
    return res;
}

// Fields hold typed values, as in {"stringValue": "Ann"}. A missing field or one of another type
// gives the fallback, but a stored empty string is returned as it is.
std::string text_field(const ojson& fields, const char* name, std::string fallback = {}) {
    auto it = fields.find(name);
    if (it == fields.end() || !it->is_object()) return fallback;
    auto v = it->find("stringValue");
    return v != it->end() && v->is_string() ? v->get<std::string>() : fallback;
}

// Firestore's JSON writes 64-bit integers as strings, hence the stoll. Text without leading digits
// or beyond the range throws and counts as 0; a double is cut towards zero, so 7.9 gives 7.
int64_t whole_field(const ojson& fields, const char* name) {
    auto it = fields.find(name);
    if (it == fields.end() || !it->is_object()) return 0;
    if (auto v = it->find("integerValue"); v != it->end() && v->is_string()) {
        try {
            return std::stoll(v->get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    if (auto v = it->find("doubleValue"); v != it->end() && v->is_number()) return int64_t(v->get<double>());
    return 0;
}

}  // namespace

DailyApi::DailyApi(Storage& storage, IdTokenSigner& signer, AccountStates& states, VerifierPool* verifier, Clock clock)
    : _storage(storage),
      _signer(signer),
      _states(states),
      _verifier(verifier),
      _clock(clock ? std::move(clock) : Clock([] { return now_s(); })),
      _boards([this](const std::string& day) { return _load(day); }) {}

std::string DailyApi::today() const { return utc_day_of(_clock()); }

// Runs when the board in memory first needs a day. Both bounds hold the same day, which narrows
// the range to it, and the huge limit stands for none, since ranks and the player count need every
// score. The order of the result does not matter, as the board sorts it.
std::vector<DailyScore> DailyApi::_load(const std::string& day) {
    DocumentQuery q;
    q.collection = COLLECTION;
    q.order_field = "day";
    q.filter_field = "day";
    q.lower = QueryBound{ojson{{"stringValue", day}}, true};
    q.upper = QueryBound{ojson{{"stringValue", day}}, true};
    q.limit = size_t(1) << 40;
    std::vector<DailyScore> out;
    for (const auto& doc : _storage.query(q)) {
        const ojson fields = decode_fields(doc.encoded);
        DailyScore s;
        s.uid = text_field(fields, "uid");
        s.player_name = text_field(fields, "player_name", "Player");
        s.player_title = text_field(fields, "player_title");
        s.icon_index = whole_field(fields, "icon_index");
        s.score = whole_field(fields, "score");
        // The time of posting is the document's creation time, not a field in it, so _write has to
        // give the board that same value.
        s.posted_us = doc.create_us;
        if (!s.uid.empty()) out.push_back(std::move(s));
    }
    return out;
}

void DailyApi::handle(const RequestContext& ctx, Reply reply) {
    // substr throws when it starts past the end, so a path shorter than the prefix is cut to an
    // empty call, which ends in the 404 below.
    const std::string_view call = ctx.path.substr(std::min(ctx.path.size(), PREFIX.size()));
    std::optional<std::string> uid;
    auto auth = ctx.request.find(http::field::authorization);
    // No header leaves uid empty, which is enough for the board. A header that is present must be
    // good: a bad token is refused even there, not treated as signed out.
    if (auth != ctx.request.end()) {
        std::string_view value(auth->value().data(), auth->value().size());
        IdClaims claims;
        auto refused = [] { return error(401, "UNAUTHENTICATED", "Request had invalid authentication credentials."); };
        if (!value.starts_with("Bearer ") || _signer.verify(std::string(value.substr(7)), claims) != TokenCheck::Valid)
            return reply(refused());
        try {
            // A token that verifies may belong to an account whose state has changed since, so the
            // account is looked up with the token's version as well.
            if (_states.check(claims.uid, claims.token_version) != AccountState::Active) return reply(refused());
        } catch (const std::exception&) {
            return reply(error(503, "UNAVAILABLE", "The service is unavailable; try again."));
        }
        uid = claims.uid;
    }
    try {
        if (call == "submit") {
            if (ctx.request.method() != http::verb::post) return reply(error(405, "INVALID_ARGUMENT", "Use POST to post a daily run."));
            if (!uid) return reply(error(401, "UNAUTHENTICATED", "Sign in to post your daily score."));
            return _submit(*uid, ctx, std::move(reply));
        }
        if (call == "board") {
            if (ctx.request.method() != http::verb::get) return reply(error(405, "INVALID_ARGUMENT", "Use GET for the board."));
            return _board(uid, ctx, std::move(reply));
        }
    } catch (const std::exception&) {
        return reply(error(503, "UNAVAILABLE", "The service is unavailable; try again."));
    }
    reply(error(404, "NOT_FOUND", "Not found."));
}

void DailyApi::_board(const std::optional<std::string>& uid, const RequestContext& ctx, Reply reply) {
    auto params = parse_query(ctx.query);
    if (!params) return reply(error(400, "INVALID_ARGUMENT", "Invalid query string."));
    const std::string day = query_value(*params, "day").value_or(today());
    if (!looks_like_day(day)) return reply(error(400, "INVALID_ARGUMENT", "A day is written 2026-12-30."));
    // Without a signed-in caller the uid is empty, and the view then leaves the rank unset.
    auto view = _boards.view(day, TOP, uid.value_or(""));
    json top = json::array();
    for (size_t i = 0; i < view.top.size(); ++i) {
        const auto& s = view.top[i];
        top.push_back({{"rank", i + 1}, {"player_name", s.player_name}, {"player_title", s.player_title}, {"icon_index", s.icon_index}, {"score", s.score}});
    }
    json body{{"day", day}, {"players", view.players}, {"top", std::move(top)}};
    // Present only when the caller has a score that day, also when it ranks below the top 100.
    if (view.rank) body["you"] = {{"rank", *view.rank}, {"score", view.score}};
    auto res = json_response(http::status::ok, body);
    res.set(http::field::cache_control, "no-store");
    reply(std::move(res));
}

void DailyApi::_submit(const std::string& uid, const RequestContext& ctx, Reply reply) {
    auto parsed = parse_json_body<json>(ctx.request.body());
    if (!parsed.value) return reply(error(400, "INVALID_ARGUMENT", parsed.error));
    const json& body = *parsed.value;
    // Each contains comes before its operator[], because reading a missing key of a const json is
    // undefined. The score must be written as an integer: 1200.0 is refused.
    if (!body.is_object() || !body.contains("day") || !body["day"].is_string() || !body.contains("score") ||
        !body["score"].is_number_integer() || !body.contains("log") || !body["log"].is_string())
        return reply(error(400, "INVALID_ARGUMENT", "A daily post is {\"day\",\"score\",\"log\"}."));
    const std::string day = body["day"].get<std::string>();
    const int64_t claimed = body["score"].get<int64_t>();
    const int64_t clock = _clock();
    const std::string now = utc_day_of(clock);
    // Within the grace after midnight this is yesterday, else today again.
    const std::string late = utc_day_of(clock - LATE_POST_SECONDS);
    // Past this check day equals a date made here, so it can go into document ids and messages.
    // Until then it is the client's text, which is why the message cuts it to 20 characters.
    if (day != now && day != late)
        return reply(error(400, "FAILED_PRECONDITION", "This run is the daily challenge of " + day.substr(0, 20) + "; only today’s (" + now +
                                                           ") can be posted, and yesterday’s until " + grace_end() + " UTC."));
    // Spares the checker a run that could not be stored anyway. Two posts can both get past this,
    // so the transaction in _write checks again.
    if (_boards.has(day, uid)) return reply(error(409, "ALREADY_EXISTS", already_posted(day, now)));
    if (!_verifier) return reply(error(503, "UNAVAILABLE", "The daily challenge cannot check runs on this server."));
    {
        // Held only for this block: the wrapped reply below locks the same mutex, which is not
        // recursive. The refusals in here use the plain reply and so do not lock again.
        std::lock_guard lock(_posting_mutex);
        // Each refused post cost a checker up to its bound: a player who keeps posting hostile logs stops
        // being heard for the day.
        if (_refused_day == now) {
            auto it = _refused.find(uid);
            // The tenth refusal brings the count to 10, so the eleventh post is turned away.
            // Counts of an earlier day are ignored by the date check above and cleared in
            // _count_refusal.
            if (it != _refused.end() && it->second >= REFUSALS_A_DAY)
                return reply(error(429, "RESOURCE_EXHAUSTED", "Too many of your posts were refused today; post again tomorrow."));
        }
        // From here on every path has to answer through shared_reply, which takes the uid out
        // again; otherwise the player would keep getting this 409.
        if (!_posting.insert(uid).second)
            return reply(error(409, "ABORTED", "A post of yours is already being checked; wait for its answer."));
    }
    // The player may post again once this post has its answer, whatever it is.
    auto shared_reply = std::make_shared<Reply>([this, uid, inner = std::move(reply)](Response res) {
        {
            // The uid is released before the answer goes out, so a client that posts again at once
            // is not told to wait. The lock is gone by the time inner runs.
            std::lock_guard lock(_posting_mutex);
            _posting.erase(uid);
        }
        inner(std::move(res));
    });
    // The reply is shared because the verdict callback needs it, and so does the line after this
    // call when the run could not be queued.
    bool queued = _verifier->check(day, body["log"].get<std::string>(), [this, uid, day, claimed, shared_reply](RunVerdict v) {
        Reply& answer = *shared_reply;
        switch (v.kind) {
            case RunVerdict::Kind::Unavailable:
                // Not counted as a refusal, since no verdict was reached on the run.
                return answer(error(503, "UNAVAILABLE", v.error));
            case RunVerdict::Kind::Refused:
                _count_refusal(uid);
                return answer(error(400, "INVALID_ARGUMENT", "The run was refused: " + v.error));
            case RunVerdict::Kind::Scored:
                break;
        }
        // The replayed score decides. A claim that differs in either direction is refused and
        // counted, even if the run itself played through.
        if (v.score != claimed) {
            _count_refusal(uid);
            return answer(error(400, "INVALID_ARGUMENT", "The run was refused: its inputs play to a score of " + std::to_string(v.score) +
                                                             ", not the " + std::to_string(claimed) + " it claims."));
        }
        try {
            _write(uid, day, v, answer);  // a copy: answered below if the write cannot be queued
        } catch (const std::exception&) {
            answer(error(503, "UNAVAILABLE", "The service is unavailable; try again."));
        }
    });
    if (!queued) (*shared_reply)(error(429, "RESOURCE_EXHAUSTED", "Too many runs are waiting to be checked; try again in a moment."));
}

void DailyApi::_count_refusal(const std::string& uid) {
    // Counted on the server's day: posts for yesterday and today in turns must not reset the count.
    const std::string day = today();
    // Callers must not hold _posting_mutex. The first refusal of a new day drops all older counts,
    // and a player not yet in the map starts from 0.
    std::lock_guard lock(_posting_mutex);
    if (_refused_day != day) {
        _refused.clear();
        _refused_day = day;
    }
    ++_refused[uid];
}

void DailyApi::_write(const std::string& uid, const std::string& day, const RunVerdict& run, Reply reply) {
    const int64_t score = run.score, commands = run.commands;
    // The name on the board is the one in the player's profile, as the normal board shows it.
    DailyScore entry;
    entry.uid = uid;
    entry.score = score;
    entry.player_name = "Player";
    // The profile comes first, and the leaderboard document serves only when there is none. The
    // first document found is used even if it lacks a name, which then reads "Player".
    for (const char* collection : {"player_profiles", "leaderboard"}) {
        auto doc = _storage.document(collection, uid);
        if (!doc) continue;
        const ojson fields = decode_fields(doc->encoded);
        entry.player_name = text_field(fields, "player_name", "Player").substr(0, 256);
        entry.player_title = text_field(fields, "player_title").substr(0, 256);
        entry.icon_index = whole_field(fields, "icon_index");
        break;
    }
    // Held by shared_ptr because the write callback uses it and may run after this function has
    // returned.
    auto fields = std::make_shared<ojson>(ojson::object());
    (*fields)["day"] = {{"stringValue", day}};
    (*fields)["uid"] = {{"stringValue", uid}};
    (*fields)["score"] = {{"integerValue", std::to_string(score)}};
    (*fields)["player_name"] = {{"stringValue", entry.player_name}};
    (*fields)["player_title"] = {{"stringValue", entry.player_title}};
    (*fields)["icon_index"] = {{"integerValue", std::to_string(entry.icon_index)}};
    (*fields)["commands"] = {{"integerValue", std::to_string(commands)}};
    StoredDocument doc;
    doc.collection = COLLECTION;
    // Day and uid form the id, so one post per player and day comes down to whether this document
    // exists.
    doc.id = day + "_" + uid;
    // The cut at 256 bytes can split a multibyte character. The default dump throws on invalid
    // UTF-8; this one puts a replacement character there.
    doc.encoded = fields->dump(-1, ' ', false, ojson::error_handler_t::replace);
    // The run's own record, in the same commit: whose it is, so that a copy can be told from a second post.
    auto run_doc = std::make_shared<StoredDocument>();
    run_doc->collection = RUNS;
    // Built from the inputs instead of the player, so the same run posted by two players on one
    // day meets at one id.
    run_doc->id = day + "_" + run.inputs;
    ojson run_fields = ojson::object();
    run_fields["uid"] = {{"stringValue", uid}};
    run_doc->encoded = run_fields.dump(-1, ' ', false, ojson::error_handler_t::replace);
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    // The completion callback learns only whether the write committed; these flags carry the
    // reason for a refusal over to it.
    auto taken = std::make_shared<bool>(false);
    auto copied = std::make_shared<bool>(false);
    auto written = std::make_shared<StoredDocument>(std::move(doc));
    _storage.write(
        [written, run_doc, taken, copied, fields](WriteTransaction& tx) {
            // Once per player and day, also when two posts race each other past the board's check.
            if (tx.document_stamp(written->collection, written->id)) {
                *taken = true;
                throw WriteRefused();
            }
            // Tested after the player's own document, so someone who sends their own run twice
            // gets the plain 409 and is not counted as a copier. Both tests come before either
            // put.
            if (tx.document_stamp(run_doc->collection, run_doc->id)) {
                *copied = true;
                throw WriteRefused();
            }
            // One time for both records; it also becomes posted_us below, so ties rank the same in
            // memory as after a reload from storage.
            const int64_t us = now_us();
            written->create_us = run_doc->create_us = us;
            written->update_us = run_doc->update_us = us;
            tx.put_document(*written, fields.get());  // indexed by day, for the board's reload
            tx.put_document(*run_doc, nullptr);
        },
        [this, shared_reply, taken, copied, written, entry, day](bool committed) mutable {
            Reply& answer = *shared_reply;
            // The flags are read before committed, because a refused write would otherwise look
            // like a failed save and invite the player to try again.
            if (*taken) return answer(error(409, "ALREADY_EXISTS", already_posted(day, today())));
            if (*copied) {
                _count_refusal(entry.uid);
                // A late post goes to yesterday's board: "today" would name the wrong one.
                const std::string when = day == today() ? "today" : "for " + day;
                return answer(error(400, "INVALID_ARGUMENT", "The run was refused: another player posted this very run " + when +
                                                                 ", input for input; a copy is not ranked."));
            }
            if (!committed) return answer(error(503, "UNAVAILABLE", "The score could not be saved; try again."));
            entry.posted_us = written->create_us;
            // Added only once committed, so the board does not show a score that storage lacks.
            const size_t rank = _boards.add(day, entry);
            // Asked with no top entries and no uid, just for the number of players. It locks anew,
            // so a post that lands in between may already be counted.
            auto view = _boards.view(day, 0, "");
            auto res = json_response(http::status::ok,
                                     json{{"day", day}, {"score", entry.score}, {"rank", rank}, {"players", view.players}});
            res.set(http::field::cache_control, "no-store");
            answer(std::move(res));
        });
}

}  // namespace velquor::cloud
