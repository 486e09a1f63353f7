#pragma once
// The daily challenge's service, beside the document database:
//
//   POST /velquor/daily/v1/submit   {"day","score","log"} with the player's ID token: the run is played
//        again by a checker, and only a run that is today's (or yesterday's, within LATE_POST_SECONDS of
//        midnight), honest and scores what it claims is written,
//        as daily_leaderboard/{day}_{uid}, once per player and day, and not when another player posted
//        the same inputs that day. Clients cannot write either collection.
//   GET  /velquor/daily/v1/board?day=D   the day's top 100 and, with an ID token, the caller's rank.
//
// Errors come in Firestore's shape, {"error":{"code","message","status"}}, with a message for the player.
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <string>

#include "cloud/auth/AccountStates.h"
#include "cloud/auth/IdTokenSigner.h"
#include "cloud/daily/DailyBoard.h"
#include "cloud/daily/VerifierPool.h"
#include "cloud/http/HttpMessage.h"
#include "cloud/storage/Storage.h"

namespace velquor::cloud {

// "2026-12-30": the day in UTC of a time in seconds since 1970.
std::string utc_day_of(int64_t unix_seconds);

class DailyApi : public RequestHandler {
public:
    static constexpr std::string_view PREFIX = "/velquor/daily/v1/";
    static constexpr const char* COLLECTION = "daily_leaderboard";
    // One document per run posted, {day}_{inputs}: a run another player already posted that day is
    // refused as a copy. No client reads or writes it.
    static constexpr const char* RUNS = "daily_runs";
    static constexpr size_t TOP = 100;
    // Posts of one player that the checker may refuse in a day; then that player's posts are not checked
    // until the next day. An honest player is refused once or twice at most (an old game, a lost run).
    static constexpr int REFUSALS_A_DAY = 10;
    // How long after midnight (UTC) the day before's run may still be posted, to that day's board: a run
    // begun before midnight is the day's run however late it ends. Three hours cover a long run with a
    // pause; beyond that a day's board is final.
    static constexpr int64_t LATE_POST_SECONDS = 3 * 3600;

    // Seconds since 1970; tests set their own.
    using Clock = std::function<int64_t()>;

    // verifier: null when no checker is configured (posts are then answered 503). clock: empty for the
    // system's.
    DailyApi(Storage& storage, IdTokenSigner& signer, AccountStates& states, VerifierPool* verifier, Clock clock = {});
    void handle(const RequestContext& context, Reply reply) override;

    std::string today() const;

private:
    void _submit(const std::string& uid, const RequestContext& context, Reply reply);
    void _board(const std::optional<std::string>& uid, const RequestContext& context, Reply reply);
    void _write(const std::string& uid, const std::string& day, const RunVerdict& run, Reply reply);
    std::vector<DailyScore> _load(const std::string& day);

    Storage& _storage;
    IdTokenSigner& _signer;
    AccountStates& _states;
    VerifierPool* _verifier;
    Clock _clock;
    DailyBoard _boards;
    // Players with a post being checked or written: one at a time each, so that one account cannot fill
    // the checkers' queue with copies of a large log.
    std::mutex _posting_mutex;
    std::unordered_set<std::string> _posting;
    // Refused posts by player, on the server's day _refused_day (a new day forgets them), whatever day
    // the posts were for.
    std::string _refused_day;
    std::unordered_map<std::string, int> _refused;
    void _count_refusal(const std::string& uid);
};

}  // namespace velquor::cloud
