#include "Bots.h"

#include "game/accounts/DailyChallenge.h"

#include <algorithm>

#include "engine/NodePath.h"

namespace sim {

namespace {

// The day's popups, topmost first as the player meets them: a threat wants an answer before it closes.
void settle_popups(SimGame& game, Bot& bot, platform::Random& dice) {
    static const char* const CLOSERS[] = {"ThreatPopup/ThreatCloseButton", "LotteryPopup/LotteryCloseButton",
                                          "HorseRacePopup/ButtonCloseRace", "AutoSellPopup/CloseAutosSellButton"};
    for (int round = 0; round < 16; ++round) {
        engine::Control* threat = game.control("ThreatPopup");
        if (threat && threat->is_visible_in_tree() && !game.usable("ThreatPopup/ThreatCloseButton")) bot.answer_threat(game, dice);
        bool closed = false;
        for (const char* path : CLOSERS)
            if (game.usable(path)) {
                closed = game.press(path);
                break;
            }
        if (!closed) return;
    }
}

std::vector<engine::Control*> shown_threat_responses(SimGame& game) {
    std::vector<engine::Control*> shown;
    for (const char* path : {"ThreatPopup/BribeButton", "ThreatPopup/HideButton", "ThreatPopup/HackedButton", "ThreatPopup/DIYButton"})
        if (engine::Control* c = game.control(path); SimGame::usable(c)) shown.push_back(c);
    return shown;
}

// The free response: the coin toss that costs nothing.
void answer_free(SimGame& game) {
    if (!game.press("ThreatPopup/HideButton")) game.press("ThreatPopup/DIYButton");
}

// Buys the largest lotto ticket the cash allows on every offer, and puts what the slider allows on a horse.
void gamble(SimGame& game, platform::Random& dice, bool all_in) {
    if (!game.press("ButtonMessage")) return;
    for (const char* size : {"ButtonLarge", "ButtonMedium", "ButtonSmall"})
        for (engine::Control* c : game.group_controls("lottery_message", size))
            if (SimGame::usable(c)) game.press(c);
    for (engine::Node* n : game.driver().game().tree().members("horse_message")) {
        const int horse = static_cast<int>(dice.int_inclusive(1, 5));
        auto* button = dynamic_cast<engine::Control*>(engine::resolve_path(*n, "ButtonHorse" + std::to_string(horse)));
        if (!SimGame::usable(button) || !game.press(button)) continue;
        auto* slider = dynamic_cast<engine::Slider*>(engine::resolve_path(*n, "Bet_Slider"));
        if (slider && slider->is_visible_in_tree())
            game.slide(slider, all_in ? slider->max() : slider->min() + (slider->max() - slider->min()) / 4);
        auto* confirm = dynamic_cast<engine::Control*>(engine::resolve_path(*n, "BetButtons/ButtonConfirm"));
        if (!SimGame::usable(confirm) || !game.press(confirm))
            game.press(dynamic_cast<engine::Control*>(engine::resolve_path(*n, "BetButtons/ButtonCancel")));
    }
    game.press("MessagesCloseButton");
}

// Where a price sits in its item's range: 0 at the floor, 1 at the ceiling.
double position(const ItemRange& r, int64_t price) {
    const double width = static_cast<double>(r.max_price - r.min_price);
    return width > 0 ? static_cast<double>(price - r.min_price) / width : 0.5;
}

// The price expected tomorrow under the market's own rule: a jump to the far end of the range with the
// item's chance, else a step up or down by up to the item's rate, redrawn across the range at the edges.
double expected_next(const ItemRange& r, int64_t price) {
    const double p = static_cast<double>(price), lo = static_cast<double>(r.min_price), hi = static_cast<double>(r.max_price);
    const double rate = static_cast<double>(r.max_change_rate), step = static_cast<double>(r.min_change_rate);
    const double jump = p < (hi + lo) * 0.5 ? hi - rate * 0.5 : lo + rate * 0.5;
    const double whole = (lo + hi) * 0.5;
    const double up = p + rate < hi ? p + (step + rate) * 0.5 : whole;
    const double down = p - rate > lo ? p - (step + rate) * 0.5 : whole;
    return r.max_change_chance * jump + (1 - r.max_change_chance) * 0.5 * (up + down);
}

class TravelBot : public Bot {
public:
    void play_day(SimGame&, platform::Random&) override {}
};

class RandomBot : public Bot {
public:
    void play_day(SimGame& game, platform::Random& dice) override {
        const auto& rows = game.rows();
        const int moves = static_cast<int>(dice.int_inclusive(0, 3));
        for (int m = 0; m < moves; ++m) {
            const Row& r = rows[static_cast<size_t>(dice.int_inclusive(0, static_cast<int64_t>(rows.size()) - 1))];
            if (!game.row_shown(r)) continue;
            if (dice.randf() < 0.5)
                game.buy(r, dice.int_inclusive(1, 100));
            else
                game.sell(r, dice.int_inclusive(1, 100));
        }
        if (dice.randf() < 0.1) gamble(game, dice, false);
        if (dice.randf() < 0.2) game.pay_shark();
    }
    void answer_threat(SimGame& game, platform::Random& dice) override {
        auto shown = shown_threat_responses(game);
        if (!shown.empty()) game.press(shown[static_cast<size_t>(dice.int_inclusive(0, static_cast<int64_t>(shown.size()) - 1))]);
    }
    int pick_city(SimGame&, platform::Random& dice) override { return static_cast<int>(dice.int_inclusive(1, 4)); }
};

class GamblerBot : public Bot {
public:
    void play_day(SimGame& game, platform::Random& dice) override {
        gamble(game, dice, true);
        game.pay_shark();
    }
};

// Buys what sits low in its range with all its cash, sells what sits high, pays the shark once it can.
class GreedyBot : public Bot {
public:
    void play_day(SimGame& game, platform::Random&) override {
        const auto& rows = game.rows();
        const auto& run = game.run();
        const bool last = run.current_day() >= run.total_days();
        // Trades move no price: where each sits in its range is read once a day.
        std::vector<int64_t> prices(rows.size());
        std::vector<double> at(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            prices[i] = game.price(rows[i]);
            at[i] = position(_ranges[i], prices[i]);
        }
        for (size_t i = 0; i < rows.size(); ++i)
            if (run.held(rows[i].item) > 0 && (last || at[i] > 0.6)) game.sell(rows[i], run.held(rows[i].item));
        if (run.debt() > 0 && run.cash() > run.debt()) game.pay_shark();
        if (last) return;
        // Cheapest first, by where each price sits in its range.
        std::vector<size_t> order;
        for (size_t i = 0; i < rows.size(); ++i)
            if (game.row_shown(rows[i]) && at[i] < 0.3) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return at[a] < at[b]; });
        for (size_t i : order) {
            const int64_t price = prices[i];
            if (price <= 0 || run.cash() < price) continue;
            game.buy(rows[i], std::min<int64_t>(run.cash() / price, run.max_quantity() - run.held(rows[i].item)));
        }
    }
    void answer_threat(SimGame& game, platform::Random&) override {
        const auto& run = game.run();
        // Paid protection is worth it when it guards more than it costs.
        const bool rich = run.cash() > 40000 || run.stock_value() > 20000;
        if (!(rich && (game.press("ThreatPopup/BribeButton") || game.press("ThreatPopup/HackedButton")))) answer_free(game);
    }
};

// Trades on the expected move of every price under the market's rule: sells what is expected to fall,
// buys what is expected to rise the most for its price, and pays the shark when the debt costs more
// than the cash would earn.
class PlannerBot : public Bot {
public:
    void play_day(SimGame& game, platform::Random&) override {
        const auto& rows = game.rows();
        const auto& run = game.run();
        const bool last = run.current_day() >= run.total_days();
        // Trades move no price: each row's expected gain is worked out once a day.
        std::vector<int64_t> prices(rows.size());
        std::vector<double> gains(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const int64_t p = prices[i] = game.price(rows[i]);
            gains[i] = p > 0 ? expected_next(_ranges[i], p) / static_cast<double>(p) : 0.0;
        }
        auto gain = [&](size_t i) { return gains[i]; };
        for (size_t i = 0; i < rows.size(); ++i)
            if (run.held(rows[i].item) > 0 && (last || gain(i) < 1.0)) game.sell(rows[i], run.held(rows[i].item));
        if (last) {
            if (run.debt() > 0 && run.cash() > run.debt()) game.pay_shark();
            return;
        }
        // Debt grows 7.5 % a day; keep the cash working while the market pays better than that.
        const bool late = run.current_day() >= run.total_days() - 3;
        if (run.debt() > 0 && run.cash() > run.debt() && (late || 2 * run.cash() > 3 * run.debt())) game.pay_shark();
        std::vector<size_t> order;
        for (size_t i = 0; i < rows.size(); ++i)
            if (game.row_shown(rows[i]) && gain(i) > 1.08) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return gain(a) > gain(b); });
        for (size_t i : order) {
            const int64_t price = prices[i];
            if (price <= 0 || run.cash() < price) continue;
            game.buy(rows[i], std::min<int64_t>(run.cash() / price, run.max_quantity() - run.held(rows[i].item)));
        }
    }
    void answer_threat(SimGame& game, platform::Random&) override {
        const auto& run = game.run();
        const double at_risk_cash = 0.5 * 0.25 * static_cast<double>(run.cash());
        int64_t largest = 0;
        for (const auto& [name, units] : run.inventory()) largest = std::max(largest, units * run.price(name));
        // A coin toss loses a quarter of the cash (hackers) or half of one holding (thugs).
        const double at_risk = std::max(at_risk_cash, 0.5 * 0.5 * static_cast<double>(largest));
        if (!(at_risk > 10000 && (game.press("ThreatPopup/BribeButton") || game.press("ThreatPopup/HackedButton")))) answer_free(game);
    }
};

}  // namespace

void Bot::answer_threat(SimGame& game, platform::Random&) { answer_free(game); }

const std::vector<std::string>& bot_names() {
    static const std::vector<std::string> names = {"random", "travel", "gambler", "greedy", "planner"};
    return names;
}

std::unique_ptr<Bot> make_bot(std::string_view name) {
    if (name == "random") return std::make_unique<RandomBot>();
    if (name == "travel") return std::make_unique<TravelBot>();
    if (name == "gambler") return std::make_unique<GamblerBot>();
    if (name == "greedy") return std::make_unique<GreedyBot>();
    if (name == "planner") return std::make_unique<PlannerBot>();
    return nullptr;
}

namespace {
// A bot that knows the content's price ranges, as a player who has read the guide does.
std::unique_ptr<Bot> make_informed_bot(std::string_view name, const game::Content& content) {
    auto bot = make_bot(name);
    if (!bot) return nullptr;
    std::vector<ItemRange> ranges;
    for (const auto& item : content.market.items)
        ranges.push_back({item.min_price, item.max_price, item.max_change_rate, item.min_change_rate, item.max_change_chance});
    bot->set_ranges(std::move(ranges));
    return bot;
}

// The bot's own dice, apart from the game's: its choices must not draw from the run's generator.
platform::Random bot_dice(uint64_t seed) { return platform::Random(seed ^ 0x6A09E667F3BCC909ULL); }

Outcome play(uint64_t seed, std::string_view bot_name, const game::Content& content, const std::filesystem::path& data_dir,
             std::function<void(const platform::Json&)> record, platform::Json* end_state, const std::string& daily, std::string* log);
Outcome play_days(SimGame& game, Bot& bot, platform::Random& dice, Outcome out, platform::Json* end_state, std::string* log);
}  // namespace

Outcome play_run(uint64_t seed, std::string_view bot_name, const game::Content& content, const std::filesystem::path& data_dir,
                 std::function<void(const platform::Json&)> record, platform::Json* end_state) {
    return play(seed, bot_name, content, data_dir, std::move(record), end_state, {}, nullptr);
}

RunPlayer::RunPlayer(const game::Content& content, std::filesystem::path data_dir) : _content(content), _data_dir(std::move(data_dir)) {}
RunPlayer::~RunPlayer() = default;

Outcome RunPlayer::play(uint64_t seed, std::string_view bot_name) {
    Outcome out;
    out.seed = seed;
    auto bot = make_informed_bot(bot_name, _content);
    if (!bot) return out;
    auto dice = bot_dice(seed);
    if (!_game) {
        _game = std::make_unique<SimGame>(seed, _content, _data_dir);
        _game->driver().game().console().set_keeping(false);  // nobody reads a simulated run's log
        _game->press("ButtonSkipLogin");
        _game->press("NoticePopup/CloseButton");
        _game->press("StartRunButton");
    }
    // Whatever the last run left (its end popup, a popup it stopped at), the run starts again from the
    // seed, inside the city.
    game::Game& g = _game->driver().game();
    g.tree().run_event([&] {
        g.random().set_run_seed(seed);
        g.tree().call_group<game::InboxSchedule>("inbox_schedule", [](game::InboxSchedule& s) { s.restart_schedule(); });
        g.global().reset_game();
    });
    return play_days(*_game, *bot, dice, out, nullptr, nullptr);
}

Outcome play_daily(const std::string& day, std::string_view bot, const game::Content& content, const std::filesystem::path& data_dir,
                   std::string* log) {
    // The game starts from another seed than the day's, as a player's does: the day's run must not
    // depend on what the game drew before it began.
    return play(game::daily_seed(day) ^ 0x9E3779B97F4A7C15ULL, bot, content, data_dir, {}, nullptr, day, log);
}

namespace {
// The run in front, from its first day to the end popup.
Outcome play_days(SimGame& game, Bot& bot_ref, platform::Random& dice, Outcome out, platform::Json* end_state, std::string* log) {
    auto* bot = &bot_ref;
    const auto& run = game.run();
    for (;;) {
        settle_popups(game, *bot, dice);
        const int day = run.current_day();
        bot->play_day(game, dice);
        if (out.debt_paid_day == 0 && run.debt() <= 0) out.debt_paid_day = day;
        if (day >= run.total_days()) break;
        // A sale can raise the market's level, and the automatic sale that follows says so in a popup.
        settle_popups(game, *bot, dice);
        const int city = bot->pick_city(game, dice);
        if (!game.press("ButtonTravel") || !game.press("TravelButton" + std::to_string(city)) || run.current_day() != day + 1) {
            out.stuck_day = day;
            out.stuck = game.last_error();
            return out;
        }
    }
    settle_popups(game, *bot, dice);
    if (!game.press("ButtonFinish") || !game.press("CashOutConfirm")) {
        out.stuck_day = run.current_day();
        out.stuck = game.last_error();
        return out;
    }
    out.finished = true;
    out.score = run.final_score();
    if (end_state) *end_state = headless::describe_state(game.driver().game());
    if (log) *log = game.driver().game().daily().log_text();
    return out;
}

Outcome play(uint64_t seed, std::string_view bot_name, const game::Content& content, const std::filesystem::path& data_dir,
             std::function<void(const platform::Json&)> record, platform::Json* end_state, const std::string& daily, std::string* log) {
    Outcome out;
    out.seed = seed;
    auto bot = make_informed_bot(bot_name, content);
    if (!bot) return out;
    auto dice = bot_dice(seed);

    SimGame game(seed, content, data_dir, std::move(record));
    if (game.usable("ButtonSkipLogin")) {
        game.press("ButtonSkipLogin");
        game.press("NoticePopup/CloseButton");
    }
    if (daily.empty()) {
        game.press("StartRunButton");
    } else {
        game.driver().game().daily().set_today(daily);
        game.press("DailyButton");
    }
    return play_days(game, *bot, dice, out, end_state, log);
}
}  // namespace

}  // namespace sim
