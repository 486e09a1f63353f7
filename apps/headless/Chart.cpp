/*
 * Turns a run's day records into JSON and into a PNG picture, with zlib as the one library behind
 * the image. chart_png takes the money and day scales from the records, then draws back to front
 * on an in-memory canvas, so what is drawn later covers what came before. The canvas writes its
 * own pixels out as a PNG, and base64 makes such bytes fit to stand inside a JSON string.
 */
#include "Chart.h"

#include "game/content/Fill.h"
#include "game/content/ShellTexts.h"
#include "game/market/RunChart.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace headless {

using platform::Json;

// The end popup draws the same days as SVG: one source for both.
std::vector<game::DayRecord> chart_days(const game::Global& run) { return game::chart_days(run); }

// Net worth is not written: a reader gets it as cash + stock - debt. A day without events still
// has an "events" array, an empty one.
Json chart_json(const std::vector<game::DayRecord>& days) {
    Json out = Json::array();
    for (const auto& d : days) {
        Json events = Json::array();
        for (auto e : d.events) events.push_back(std::string(game::run_event_name(e)));
        out.push_back(Json{{"day", d.day}, {"cash", d.cash}, {"stock", d.stock}, {"debt", d.debt}, {"events", events}});
    }
    return out;
}

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb WHITE{255, 255, 255}, INK{34, 34, 34}, GRID{225, 225, 225}, CASH{39, 174, 96}, STOCK{41, 128, 185}, DEBT{192, 57, 43},
    NET{20, 20, 20}, THREAT{230, 126, 34}, LOTTERY{142, 68, 173}, RACE{212, 172, 13}, AUTO_SALE{127, 140, 141};

Rgb event_colour(game::RunEvent e) {
    switch (e) {
        case game::RunEvent::Threat: return THREAT;
        case game::RunEvent::LotteryWin: return LOTTERY;
        case game::RunEvent::RaceWin: return RACE;
        case game::RunEvent::AutoSale: return AUTO_SALE;
    }
    // Outside the switch, which has no default, so a compiler can warn when a new kind of event is
    // given no case.
    return INK;
}

// The words of the end popup's chart, in the capitals this picture's font has.
std::string capitals(std::string text) {
    // Just the ASCII letters change. The bytes of an accented letter pass through as they are, and
    // text() later leaves a blank cell for each of them.
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

// The axis's word: the end popup's day label without its number.
std::string day_word(const game::ShellTexts& texts) {
    std::string word = game::fill(texts.chart_day, {{"day", ""}});
    const auto first = word.find_first_not_of(' '), last = word.find_last_not_of(' ');
    // A label of nothing but spaces has no first character to cut from, and substr would throw on
    // npos, so it gives an empty word.
    return first == std::string::npos ? std::string{} : capitals(word.substr(first, last - first + 1));
}

// A 5 × 7 font of the few characters the chart writes, one row of five bits a line.
struct Glyph {
    char c;
    std::array<uint8_t, 7> rows;
};
constexpr Glyph FONT[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// A picture of RGB pixels, stored row by row from the top left with y growing downwards. All
// drawing ends in dot(), which drops what falls outside, so callers need not clip lines or labels
// themselves.
class Canvas {
public:
    // The sides must not be negative. They are widened before the multiplication so that the pixel
    // count is not worked out in int.
    Canvas(int w, int h) : _w(w), _h(h), _px(static_cast<size_t>(w) * static_cast<size_t>(h), WHITE) {}
    int width() const { return _w; }
    int height() const { return _h; }

    void dot(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < _w && y < _h) _px[static_cast<size_t>(y) * static_cast<size_t>(_w) + static_cast<size_t>(x)] = c;
    }
    void rect(int x, int y, int w, int h, Rgb c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) dot(i, j, c);
    }
    // A line of the given width, by steps along its longer axis.
    void line(double x0, double y0, double x1, double y1, Rgb c, int thick = 1) {
        // One step per pixel of the longer axis leaves no gaps. The minimum of 1 keeps a line of
        // no length from dividing by zero below.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))));
        // Both ends are drawn, hence <=. From (0, 0) to (10, 4) there are 10 steps, and step 5 has
        // t = 0.5 and lands on (5, 2).
        for (int s = 0; s <= steps; ++s) {
            const double t = static_cast<double>(s) / steps;
            const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t)), y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
            // Thickness 3 covers x - 1 to x + 1. Thickness 2 covers x - 1 and x, so even widths
            // lean to the left and upwards.
            rect(x - thick / 2, y - thick / 2, thick, thick, c);
        }
    }
    void dashed_vertical(int x, int y0, int y1, Rgb c) {
        // The dashes follow the picture's own rows, not y0: rows 56 to 59 are drawn (56 / 4 = 14,
        // even) and 60 to 63 are not. Dashes of neighbouring lines therefore stand level.
        for (int y = y0; y <= y1; ++y)
            if ((y / 4) % 2 == 0) dot(x, y, c);
    }
    // Text in the chart's font, scale times its size; characters it lacks are left blank.
    int text(int x, int y, const std::string& s, Rgb c, int scale = 1) {
        for (char ch : s) {
            // The highest of a row's five bits, 0x10, is the leftmost pixel. Each set bit becomes
            // a square of scale by scale pixels.
            for (const Glyph& g : FONT)
                if (g.c == ch)
                    for (int row = 0; row < 7; ++row)
                        for (int col = 0; col < 5; ++col)
                            if (g.rows[static_cast<size_t>(row)] & (0x10 >> col)) rect(x + col * scale, y + row * scale, scale, scale, c);
            // Five columns of glyph and one of gap. A character the font lacks moves on just as
            // far, so a text is always 6 * scale * its bytes wide, and the x returned is where the
            // next piece can start.
            x += 6 * scale;
        }
        return x;
    }

    std::string png() const {
        std::string raw;
        // A PNG row is one filter byte followed by three bytes a pixel.
        raw.reserve(static_cast<size_t>(_h) * (static_cast<size_t>(_w) * 3 + 1));
        for (int y = 0; y < _h; ++y) {
            raw.push_back('\0');  // no filter
            for (int x = 0; x < _w; ++x) {
                const Rgb& p = _px[static_cast<size_t>(y) * static_cast<size_t>(_w) + static_cast<size_t>(x)];
                raw.push_back(static_cast<char>(p.r));
                raw.push_back(static_cast<char>(p.g));
                raw.push_back(static_cast<char>(p.b));
            }
        }
        // compressBound gives the largest size the packed data can have, so the buffer is big
        // enough. compress2 then replaces packed_size with the length really used, and the string
        // is cut to it.
        uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
        std::string packed(packed_size, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
        packed.resize(packed_size);

        std::string out("\x89PNG\r\n\x1a\n", 8);
        // PNG numbers have their highest byte first: a width of 720, 0x2D0, goes out as 00 00 02
        // D0.
        auto u32 = [](std::string& s, uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
        };
        // The length counts the data alone, while the checksum covers the four type letters and
        // the data. That is why the two are joined before crc32 runs.
        auto chunk = [&](const char* type, const std::string& data) {
            u32(out, static_cast<uint32_t>(data.size()));
            std::string body = std::string(type, 4) + data;
            out += body;
            u32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
        };
        std::string header;
        u32(header, static_cast<uint32_t>(_w));
        u32(header, static_cast<uint32_t>(_h));
        // The length is given because the text holds zero bytes, at the first of which a plain C
        // string would end.
        header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
        chunk("IHDR", header);
        chunk("IDAT", packed);
        chunk("IEND", {});
        return out;
    }

private:
    int _w, _h;
    std::vector<Rgb> _px;
};

// "$1.2M", "$45K", "-$800": short enough for an axis.
std::string short_money(double v) {
    // The size picks the unit and the sign is put back in front of the dollar: -45,000 becomes
    // "-$45K" and 1,230,000 becomes "$1.2M".
    const double m = std::fabs(v);
    char buf[32];
    if (m >= 1e6)
        std::snprintf(buf, sizeof buf, "$%.1fM", m / 1e6);
    else if (m >= 1e3)
        std::snprintf(buf, sizeof buf, "$%.0fK", m / 1e3);
    else
        std::snprintf(buf, sizeof buf, "$%.0f", m);
    return (v < 0 ? "-" : "") + std::string(buf);
}

}  // namespace

std::string chart_png(const std::vector<game::DayRecord>& days, int total_days, const game::ShellTexts& texts, int width, int height) {
    Canvas c(width, height);
    // The margins hold the money labels on the left, the title and legends on top and the day
    // numbers below. At 720 by 400 they leave a plot of 640 by 310.
    const int left = 64, right = 16, top = 56, bottom = 34;
    const int plot_w = width - left - right, plot_h = height - top - bottom;
    // The days must be in order, since the last record is taken as the latest. At least 2, because
    // x_of divides by last_day - 1.
    const int last_day = std::max({total_days, days.empty() ? 1 : days.back().day, 2});

    // Starting from 0 and 1 keeps zero inside the range, so the zero line is on the plot, and
    // keeps hi above lo even without any days, so y_of never divides by zero.
    double lo = 0, hi = 1;
    for (const auto& d : days) {
        const double net = static_cast<double>(d.cash + d.stock - d.debt);
        lo = std::min({lo, net, static_cast<double>(d.cash)});
        hi = std::max({hi, static_cast<double>(d.cash), static_cast<double>(d.stock), static_cast<double>(d.debt), net});
    }
    // Some air above the highest value: a range of 0 to 1000 becomes 0 to 1050.
    hi += (hi - lo) * 0.05;
    // Day 1 is on the left edge and last_day on the right. With 31 days over 640 pixels, day 16 is
    // at 64 + 640 * 15 / 30 = 384.
    auto x_of = [&](int day) { return left + static_cast<double>(plot_w) * (day - 1) / (last_day - 1); };
    // Turned over, because rows grow downwards: hi falls on the top edge and lo on the bottom one.
    auto y_of = [&](double v) { return top + static_cast<double>(plot_h) * (hi - v) / (hi - lo); };

    c.text(left, 8, capitals(texts.chart_net_worth), INK, 2);
    // The title is written at 12 pixels a character, so ten characters fit before the legend
    // begins.
    int lx = left + 130;
    const std::pair<const std::string&, Rgb> legend[] = {
        {texts.chart_cash, CASH}, {texts.chart_stock, STOCK}, {texts.chart_debt, DEBT}, {texts.chart_net_worth, NET}};
    for (const auto& [name, colour] : legend) {
        c.rect(lx, 10, 10, 10, colour);
        lx = c.text(lx + 14, 12, capitals(name), INK) + 10;
    }
    lx = left + 130;
    for (auto e : {game::RunEvent::Threat, game::RunEvent::LotteryWin, game::RunEvent::RaceWin, game::RunEvent::AutoSale}) {
        const auto words = game::chart_event_words(e, texts);
        lx = c.text(lx, 28, words.mark, event_colour(e));
        lx = c.text(lx + 4, 28, capitals(words.title), INK) + 10;
    }

    // Grid: four levels and the zero line; a tick every five days.
    for (int k = 0; k <= 4; ++k) {
        const double v = lo + (hi - lo) * k / 4;
        const int y = static_cast<int>(std::lround(y_of(v)));
        c.line(left, y, left + plot_w, y, GRID);
        const std::string label = short_money(v);
        // Set from its right end: "$45K" takes 24 pixels and starts at 64 - 6 - 24 = 34. Going up
        // 3 rows centres the 7-row letters on the grid line.
        c.text(left - 6 - 6 * static_cast<int>(label.size()), y - 3, label, INK);
    }
    c.line(left, y_of(0), left + plot_w, y_of(0), INK);
    for (int day = 1; day <= last_day; ++day) {
        // Ticks at day 1, then 5, 10, 15 and so on.
        if (day != 1 && day % 5 != 0) continue;
        const int x = static_cast<int>(std::lround(x_of(day)));
        c.line(x, top + plot_h, x, top + plot_h + 4, INK);
        const std::string label = std::to_string(day);
        // Half a character's width for each digit centres the number under its tick.
        c.text(x - 3 * static_cast<int>(label.size()), top + plot_h + 8, label, INK);
    }
    c.text(left + plot_w / 2 - 9, top + plot_h + 20, day_word(texts), INK);

    // The days of big events, under the lines, each kind in its colour with its letter on top.
    for (const auto& d : days) {
        // Events of one day share its vertical line, where the last one's colour stays, but their
        // marks stand side by side, 6 pixels apart.
        int slot = 0;
        for (auto e : d.events) {
            const int x = static_cast<int>(std::lround(x_of(d.day)));
            c.dashed_vertical(x, top, top + plot_h, event_colour(e));
            c.text(x - 2 + 6 * slot, top - 10, game::chart_event_words(e, texts).mark, event_colour(e));
            ++slot;
        }
    }

    auto series = [&](auto value, Rgb colour, int thick) {
        for (size_t i = 0; i + 1 < days.size(); ++i)
            c.line(x_of(days[i].day), y_of(value(days[i])), x_of(days[i + 1].day), y_of(value(days[i + 1])), colour, thick);
        // A single day has no neighbour to draw a line to, so it becomes a square of 4 by 4
        // pixels.
        if (days.size() == 1) c.rect(static_cast<int>(x_of(days[0].day)) - 2, static_cast<int>(y_of(value(days[0]))) - 2, 4, 4, colour);
    };
    series([](const game::DayRecord& d) { return static_cast<double>(d.debt); }, DEBT, 2);
    series([](const game::DayRecord& d) { return static_cast<double>(d.stock); }, STOCK, 2);
    series([](const game::DayRecord& d) { return static_cast<double>(d.cash); }, CASH, 2);
    // Net worth comes last and thickest, so it stays visible where the lines meet.
    series([](const game::DayRecord& d) { return static_cast<double>(d.cash + d.stock - d.debt); }, NET, 3);
    return c.png();
}

std::string base64(const std::string& bytes) {
    static const char* const ABC = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for every three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes make 24 bits, read out as four groups of six: "Man" becomes "TWFu". The
        // casts keep bytes from 0x80 up from turning negative and spilling into the other bits.
        const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) | static_cast<uint8_t>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out.push_back(ABC[(v >> s) & 63]);
    }
    if (i < bytes.size()) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out.push_back(ABC[(v >> 18) & 63]);
        out.push_back(ABC[(v >> 12) & 63]);
        // One byte left over gives two characters and "==", two give three and "=": "M" becomes
        // "TQ==".
        out.push_back(i + 1 < bytes.size() ? ABC[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

}  // namespace headless
