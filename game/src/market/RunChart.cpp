#include "game/market/RunChart.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "game/content/Fill.h"
#include "game/content/ShellTexts.h"
#include "game/run/Global.h"
#include "platform/DecimalText.h"

namespace game {

std::vector<DayRecord> chart_days(const Global& run) {
    // Without each day's prices: no chart draws them, and a month of them is most of the copy.
    std::vector<DayRecord> days;
    days.reserve(run.history().days().size() + 1);
    for (const DayRecord& d : run.history().days()) days.push_back(DayRecord{d.day, d.closed, d.cash, d.stock, d.debt, {}, d.events});
    if (days.empty() || days.back().day < run.current_day()) {
        DayRecord today;
        today.day = run.current_day();
        days.push_back(today);
    }
    DayRecord& last = days.back();
    if (!last.closed) {
        last.cash = run.cash();
        last.stock = run.stock_value();
        last.debt = run.debt();
    }
    return days;
}

ChartEventWords chart_event_words(RunEvent e, const ShellTexts& t) {
    switch (e) {
        case RunEvent::Threat: return {t.chart_threat_mark, t.chart_threat};
        case RunEvent::LotteryWin: return {t.chart_lottery_win_mark, t.chart_lottery_win};
        case RunEvent::RaceWin: return {t.chart_race_win_mark, t.chart_race_win};
        case RunEvent::AutoSale: return {t.chart_auto_sale_mark, t.chart_auto_sale};
    }
    return {t.chart_threat_mark, t.chart_threat};
}

namespace {

constexpr double W = 320, H = 180, LEFT = 44, RIGHT = 8, TOP = 22, BOTTOM = 22;

struct Series {
    std::string ShellTexts::*name;
    const char* colour;
    double width;
    int64_t (*value)(const DayRecord&);
};
const Series SERIES[] = {
    {&ShellTexts::chart_net_worth, "#f5f5f5", 2.5, [](const DayRecord& d) { return d.cash + d.stock - d.debt; }},
    {&ShellTexts::chart_cash, "#27ae60", 1.5, [](const DayRecord& d) { return d.cash; }},
    {&ShellTexts::chart_stock, "#2e86de", 1.5, [](const DayRecord& d) { return d.stock; }},
    {&ShellTexts::chart_debt, "#e74c3c", 1.5, [](const DayRecord& d) { return d.debt; }},
};

const char* event_colour(RunEvent e) {
    switch (e) {
        case RunEvent::Threat: return "#e67e22";
        case RunEvent::LotteryWin: return "#9b59b6";
        case RunEvent::RaceWin: return "#d4ac0d";
        case RunEvent::AutoSale: return "#95a5a6";
    }
    return "#ffffff";
}
// A text from the data files as SVG character data: it may hold what markup would take for its own.
std::string xml_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string day_text(const ShellTexts& t, int day) { return xml_text(fill(t.chart_day, {{"day", std::to_string(day)}})); }

std::string num(double v) {
#ifdef __EMSCRIPTEN__
    return platform::fixed_text(v, 1);  // neither to_chars' tables nor printf in the page
#else
    // The same digits as "%.1f" (to_chars with a precision is specified so), faster: a finished run
    // draws some 500 of them.
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 1);
    return std::string(b, r.ptr);
#endif
}

// $1.2M, $35k, -$800: the axis has room for a few characters.
std::string short_money(double v) {
    const char* sign = v < 0 ? "-" : "";
    double a = v < 0 ? -v : v;
    const std::string money = std::string(sign) + "$";
    if (a >= 1e9) return money + platform::fixed_text(a / 1e9, 1) + "B";
    if (a >= 1e6) return money + platform::fixed_text(a / 1e6, 1) + "M";
    if (a >= 1e3) return money + platform::fixed_text(a / 1e3, 0) + "k";
    return money + platform::fixed_text(a, 0);
}

}  // namespace

std::string run_chart_svg(const std::vector<DayRecord>& days, int total_days, const ShellTexts& texts) {
    const int last_day = std::max(2, std::max(total_days, days.empty() ? 1 : days.back().day));
    double lo = 0, hi = 1;
    for (const auto& d : days)
        for (const auto& s : SERIES) {
            lo = std::min(lo, double(s.value(d)));
            hi = std::max(hi, double(s.value(d)));
        }
    auto x = [&](int day) { return LEFT + (W - LEFT - RIGHT) * double(day - 1) / double(last_day - 1); };
    auto y = [&](double v) { return TOP + (H - TOP - BOTTOM) * (hi - v) / (hi - lo); };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + num(W) + " " + num(H) +
                      "\" font-family=\"sans-serif\" font-size=\"9\" role=\"img\"><title>" + xml_text(texts.chart_title) + "</title>";
    svg += "<rect width=\"100%\" height=\"100%\" rx=\"6\" fill=\"#14161a\"/>";
    // The axis: zero, the top and the bottom of the range; the first and the last day.
    std::vector<double> marks{0.0, hi};
    if (lo < 0) marks.push_back(lo);
    std::vector<double> labelled;
    for (double v : marks) {
        svg += "<line x1=\"" + num(LEFT) + "\" x2=\"" + num(W - RIGHT) + "\" y1=\"" + num(y(v)) + "\" y2=\"" + num(y(v)) +
               "\" stroke=\"#3a3f47\" stroke-width=\"" + (v == 0.0 ? "1" : "0.5") + "\"/>";
        // A value next to zero keeps its line but not its label: the two would print over each other.
        if (std::any_of(labelled.begin(), labelled.end(), [&](double w) { return std::abs(y(w) - y(v)) < 10; })) continue;
        labelled.push_back(v);
        svg += "<text x=\"" + num(LEFT - 3) + "\" y=\"" + num(y(v) + 3) + "\" fill=\"#aab\" text-anchor=\"end\">" + short_money(v) + "</text>";
    }
    // Each end's label runs inwards from its day: centred, "Day 30" would stick out past the right edge.
    svg += "<text x=\"" + num(x(1)) + "\" y=\"" + num(H - 8) + "\" fill=\"#aab\" text-anchor=\"start\">" + day_text(texts, 1) + "</text>";
    svg += "<text x=\"" + num(x(last_day)) + "\" y=\"" + num(H - 8) + "\" fill=\"#aab\" text-anchor=\"end\">" + day_text(texts, last_day) + "</text>";
    // The big events above the day they happened on, with what they were as the tooltip.
    for (const auto& d : days) {
        int row = 0;
        for (RunEvent e : d.events) {
            if (row > 2) break;
            const double cx = x(d.day), cy = TOP - 8;
            svg += "<line x1=\"" + num(cx) + "\" x2=\"" + num(cx) + "\" y1=\"" + num(TOP) + "\" y2=\"" + num(H - BOTTOM) + "\" stroke=\"" +
                   event_colour(e) + "\" stroke-width=\"0.6\" stroke-dasharray=\"2 2\"/>";
            // A second or third mark of the day goes beside the first, leftwards where the chart ends.
            const double mx = cx + 9.0 * row + 5 <= W ? cx + 9.0 * row : cx - 9.0 * row;
            const ChartEventWords words = chart_event_words(e, texts);
            svg += "<g><title>" + xml_text(fill(texts.chart_event, {{"day", std::to_string(d.day)}, {"event", words.title}})) +
                   "</title><circle cx=\"" + num(mx) +
                   "\" cy=\"" + num(cy) + "\" r=\"5\" fill=\"" + event_colour(e) + "\"/><text x=\"" + num(mx) + "\" y=\"" +
                   num(cy + 3) + "\" fill=\"#000\" text-anchor=\"middle\" font-weight=\"700\">" + xml_text(words.mark) + "</text></g>";
            ++row;
        }
    }
    std::string names[std::size(SERIES)];
    for (size_t i = 0; i < std::size(SERIES); ++i) names[i] = xml_text(texts.*SERIES[i].name);
    // Debt under the others, net worth on top.
    for (int i = int(std::size(SERIES)) - 1; i >= 0; --i) {
        const Series& s = SERIES[i];
        std::string points;
        for (const auto& d : days) points += num(x(d.day)) + "," + num(y(double(s.value(d)))) + " ";
        if (!points.empty()) points.pop_back();
        svg += "<polyline fill=\"none\" stroke=\"" + std::string(s.colour) + "\" stroke-width=\"" + num(s.width) +
               "\" stroke-linejoin=\"round\" points=\"" + points + "\"><title>" + names[i] + "</title></polyline>";
    }
    // The legend along the top.
    double lx = LEFT;
    for (size_t i = 0; i < std::size(SERIES); ++i) {
        svg += "<rect x=\"" + num(lx) + "\" y=\"4\" width=\"8\" height=\"3\" fill=\"" + SERIES[i].colour + "\"/><text x=\"" + num(lx + 11) +
               "\" y=\"9\" fill=\"#dde\">" + names[i] + "</text>";
        lx += 18 + 5.2 * double((texts.*SERIES[i].name).size());
    }
    svg += "</svg>";
    return svg;
}

std::string svg_data_url(std::string_view svg) {
    static constexpr char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "data:image/svg+xml;base64,";
    out.reserve(out.size() + (svg.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < svg.size(); i += 3) {
        const uint32_t n = uint32_t(uint8_t(svg[i])) << 16 | uint32_t(uint8_t(svg[i + 1])) << 8 | uint8_t(svg[i + 2]);
        out += B64[n >> 18];
        out += B64[(n >> 12) & 63];
        out += B64[(n >> 6) & 63];
        out += B64[n & 63];
    }
    if (i < svg.size()) {
        uint32_t n = uint32_t(uint8_t(svg[i])) << 16;
        if (i + 1 < svg.size()) n |= uint32_t(uint8_t(svg[i + 1])) << 8;
        out += B64[n >> 18];
        out += B64[(n >> 12) & 63];
        out += i + 1 < svg.size() ? B64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace game
