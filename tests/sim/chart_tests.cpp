// The story of a run: the run model's day-by-day history as the chart command answers it, and its PNG.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Bots.h"
#include "Chart.h"
#include "RunLog.h"
#include "game/market/RunChart.h"

namespace {

using platform::Json;

// Each call hands out its own content, so a test may change or move it without touching another
// test's.
game::Content content() {
    auto loaded = game::load_embedded_content();
    EXPECT_TRUE(loaded.content) << loaded.error;
    return std::move(*loaded.content);
}

// Plays a whole run in a scratch directory of its own and returns the commands the bot gave, in
// order. Fed to a driver with the same seed and content, they play the same run again. The check
// is an EXPECT because ASSERT returns without a value and cannot be used in a function that
// returns one.
std::vector<Json> planner_log(uint64_t seed) {
    std::vector<Json> commands;
    headless::ScratchDataDir dir;
    const auto o = sim::play_run(seed, "planner", content(), dir.path(), [&](const Json& c) { commands.push_back(c); });
    EXPECT_TRUE(o.finished) << o.stuck;
    return commands;
}

// Asks through the same tree command a client would use. A refused request, or a node without the
// field, counts as not shown.
bool shown(headless::Driver& d, const char* path) {
    Json answer = d.handle(Json{{"cmd", "tree"}, {"path", path}});
    return answer.value("ok", false) && answer["tree"].value("shown", false);
}

// Plays a planner's run command by command, writing down what the screen showed as each day closed and
// which popups opened on which day, and checks the chart's days against that.
TEST(Chart, EachDayIsWhatThePlayerHeldWhenItClosedWithTheDaysOfBigEvents) {
    // Counts the event marks compared over all seeds, so that the test cannot pass on runs where
    // nothing happened.
    size_t marked = 0;
    for (uint64_t seed : {3u, 42u, 77u}) {
        headless::ScratchDataDir dir;
        headless::Options options;
        options.seed = seed;
        options.offline = true;
        options.data_dir = dir.path();
        headless::Driver driver(options, content());
        // Filled while playing: the figures held as each day closed, and the popups that opened,
        // both keyed by day number.
        std::map<int, Json> closed;
        std::map<int, std::set<std::string>> seen;
        bool threat_open = false, auto_sale_open = false;
        for (const Json& command : planner_log(seed)) {
            const auto& run = driver.game().global();
            // The day closes when a city is picked or the cash-out is confirmed. A press on
            // "ButtonTravel", which does not contain "TravelButton", is not taken for a closing.
            const bool travel = command.value("path", std::string{}).find("TravelButton") != std::string::npos;
            const bool finish = command.value("path", std::string{}).find("CashOutConfirm") != std::string::npos;
            // The figures are read before the command is handled; afterwards the run may already
            // stand on the next day, with other prices and debt.
            if (travel || finish)
                closed[run.current_day()] = Json{{"cash", run.cash()}, {"stock", run.stock_value()}, {"debt", run.debt()}};
            ASSERT_TRUE(driver.handle(command).value("ok", false)) << command.dump();
            const bool threat = shown(driver, "ThreatPopup"), auto_sale = shown(driver, "AutoSellPopup");
            // Only the change from hidden to shown counts, so a popup that stays open over several
            // commands is noted once. The day is read after the command, so a popup that opens on
            // arrival belongs to the new day.
            if (threat && !threat_open) seen[run.current_day()].insert("threat");
            if (auto_sale && !auto_sale_open) seen[run.current_day()].insert("auto_sale");
            threat_open = threat;
            auto_sale_open = auto_sale;
        }
        Json chart = driver.handle(Json{{"cmd", "chart"}});
        ASSERT_TRUE(chart.value("ok", false)) << chart.dump().substr(0, 300);
        const Json& days = chart["days"];
        // Fatal on purpose: with fewer days the loop below would compare less and could still
        // pass.
        ASSERT_EQ(days.size(), 30u) << "seed " << seed;
        for (const Json& day : days) {
            const int n = day["day"].get<int>();
            ASSERT_TRUE(closed.count(n)) << "seed " << seed << " day " << n;
            EXPECT_EQ(day["cash"], closed[n]["cash"]) << "seed " << seed << " day " << n;
            EXPECT_EQ(day["stock"], closed[n]["stock"]) << "seed " << seed << " day " << n;
            EXPECT_EQ(day["debt"], closed[n]["debt"]) << "seed " << seed << " day " << n;
            // Only the two kinds that were watched on screen are compared; other events in the
            // chart are passed over.
            std::set<std::string> events;
            for (const Json& e : day["events"])
                if (e == "threat" || e == "auto_sale") events.insert(e.get<std::string>());
            // For a day without popups seen[n] creates an empty set, so an event the screen never
            // showed fails here too.
            EXPECT_EQ(events, seen[n]) << "seed " << seed << " day " << n;
            marked += events.size();
        }
        // Leaving the run for the menu starts the story again.
        for (const char* path : {"ButtonEndRun", "ExitRun"}) ASSERT_TRUE(driver.handle(Json{{"cmd", "press"}, {"path", path}}).value("ok", false));
        // The one day left is that of the run state after the exit, not a remainder of the 30.
        EXPECT_EQ(driver.handle(Json{{"cmd", "chart"}})["days"].size(), 1u);
    }
    EXPECT_GT(marked, 3u);  // the seeds meet threats and automatic sales
}

// Reads four bytes, highest first, as PNG stores its numbers: 00 00 02 D0 gives 2 * 256 + 208 =
// 720. The cast to uint8_t matters where char is signed, since a byte above 0x7F would otherwise
// set all the higher bits. The caller must make sure that four bytes are there.
uint32_t be32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

// Collects six bits per character and gives out a byte once eight are waiting. For "TWFu", T is 19
// and W is 22: acc becomes 19 * 64 + 22 = 1238 with 12 bits, and 1238 >> 4 is 77, the letter M,
// with four bits kept for the next byte. Bits already given out drop off the top of acc
// harmlessly. Decoding ends at the padding or at a character outside the alphabet.
std::string unbase64(const std::string& text) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* p = std::strchr(abc, c);
        if (c == '=' || !p) break;
        acc = (acc << 6) | static_cast<uint32_t>(p - abc);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

// A PNG that any reader takes: the chunks' checksums, the size, and pixels in the chart's colours.
TEST(Chart, ThePngIsWholeAndTheFileHoldsTheSameBytesAsTheAnswer) {
    headless::ScratchDataDir dir;
    headless::Options options;
    options.seed = 9;
    options.offline = true;
    options.data_dir = dir.path();
    headless::Driver driver(options, content());
    for (const Json& command : planner_log(9)) driver.handle(command);
    const std::string png = unbase64(driver.handle(Json{{"cmd", "chart"}})["png"].get<std::string>());
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    size_t at = 8;
    std::string idat;
    uint32_t width = 0, height = 0;
    std::vector<std::string> types;
    // A chunk is a four-byte length, a four-byte type, the data and a four-byte checksum, so it
    // takes 12 bytes more than its data. Starting at 8 skips the signature.
    while (at + 12 <= png.size()) {
        const uint32_t length = be32(png, at);
        // The checksum covers the type and the data but not the length, so body starts at the
        // type.
        const std::string type = png.substr(at + 4, 4), body = png.substr(at + 4, 4 + length);
        EXPECT_EQ(be32(png, at + 8 + length), crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))) << type;
        if (type == "IHDR") {
            width = be32(png, at + 8);
            height = be32(png, at + 12);
        }
        // The image data is one compressed stream that may be split over chunks, so it is joined
        // before it is unpacked.
        if (type == "IDAT") idat += png.substr(at + 8, length);
        types.push_back(type);
        at += 12 + length;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // Stopping exactly at the end shows that no bytes trail the last chunk and none is cut short.
    EXPECT_EQ(at, png.size());
    ASSERT_EQ(width, 720u);
    ASSERT_EQ(height, 400u);
    // Each row is one filter byte and three bytes per pixel: 400 * (720 * 3 + 1) = 864400 bytes.
    std::string raw(height * (width * 3 + 1), '\0');
    uLongf size = raw.size();
    // uncompress() fails if the data needs more room than size says, and sets size to what it
    // wrote; the next check catches a picture that is too short.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK);
    ASSERT_EQ(size, raw.size());
    // Counts the pixels of exactly one colour. It reads the unpacked bytes as colours, which holds
    // only for rows stored with filter type 0; a writer that filters its rows would need them
    // undone first.
    auto count = [&](uint8_t r, uint8_t g, uint8_t b) {
        size_t n = 0;
        for (size_t y = 0; y < height; ++y)
            for (size_t x = 0; x < width; ++x) {
                // The + 1 steps over the row's filter byte: pixel x = 2 in row y = 1 starts at
                // 2161 + 1 + 6 = 2168.
                const size_t p = y * (width * 3 + 1) + 1 + x * 3;
                n += static_cast<uint8_t>(raw[p]) == r && static_cast<uint8_t>(raw[p + 1]) == g && static_cast<uint8_t>(raw[p + 2]) == b;
            }
        return n;
    };
    EXPECT_GT(count(39, 174, 96), 200u);   // the cash line
    EXPECT_GT(count(192, 57, 43), 200u);   // the debt line
    EXPECT_GT(count(255, 255, 255), width * height / 2);

    const auto file = dir.path() / "chart.png";
    Json written = driver.handle(Json{{"cmd", "chart"}, {"file", file.string()}});
    ASSERT_TRUE(written.value("ok", false)) << written.dump().substr(0, 200);
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), png);
    EXPECT_EQ(written["bytes"], png.size());
    // With a file named, the answer gives the size in place of the picture.
    EXPECT_FALSE(written.contains("png"));
    // The default of true makes an answer without "ok" fail the test; the directory does not
    // exist, so the write has to be refused.
    EXPECT_FALSE(driver.handle(Json{{"cmd", "chart"}, {"file", (dir.path() / "no" / "such" / "dir.png").string()}}).value("ok", true));
    // A chart only reads the run: a log leaves it out.
    EXPECT_FALSE(headless::is_input_command("chart"));
}

// The picture's pixel rows, one string of RGB bytes each.
std::vector<std::string> pixel_rows(const std::string& png) {
    std::string idat;
    uint32_t width = 0, height = 0;
    // Walks the chunks as the test above does, but leaves the checksums to it.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") width = be32(png, at + 8), height = be32(png, at + 12);
        if (type == "IDAT") idat += png.substr(at + 8, length);
        at += 12 + length;
    }
    std::string raw(height * (width * 3 + 1), '\0');
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK);
    std::vector<std::string> rows;
    // The filter byte is dropped, so rows compare by their pixels alone.
    for (size_t y = 0; y < height; ++y) rows.push_back(raw.substr(y * (width * 3 + 1) + 1, width * 3));
    return rows;
}

// The picture's words are the end popup's, from the data files: another word there is another word in
// the legend, and nothing else moves.
TEST(Chart, ThePngSpeaksTheEndPopupsWords) {
    const game::Content c = content();
    std::vector<game::DayRecord> days(3);
    for (int i = 0; i < 3; ++i) days[static_cast<size_t>(i)] = game::DayRecord{i + 1, true, 1000 * i, 500, 5000 - 1000 * i, {}, {}};
    // Puts a lottery win into the story, whose word is one of the two replaced below.
    days[1].events = {game::RunEvent::LotteryWin};
    const auto rows = pixel_rows(headless::chart_png(days, 30, c.shell));
    // Pointers to members let one loop replace a single text at a time and leave the rest of the
    // texts as they were.
    for (auto word : {&game::ShellTexts::chart_lottery_win, &game::ShellTexts::chart_debt}) {
        game::ShellTexts other = c.shell;
        other.*word = "a jackpot";
        const auto changed = pixel_rows(headless::chart_png(days, 30, other));
        ASSERT_EQ(changed.size(), rows.size());
        size_t legend = 0, below = 0;
        // The legend is taken to be the top 40 rows. A row counts once however many of its pixels
        // differ, and the condition picks which counter it adds to.
        for (size_t y = 0; y < rows.size(); ++y) (y < 40 ? legend : below) += rows[y] != changed[y];
        EXPECT_GT(legend, 0u) << other.*word;
        EXPECT_EQ(below, 0u) << other.*word;
    }
}

}  // namespace

namespace {

// The end popup's chart: the same days as the chart command's, as an SVG image the page shows without a
// file, with one point per day on each line and one marker per big event.
TEST(Chart, TheEndPopupDrawsTheSameDaysAsSvg) {
    headless::ScratchDataDir dir;
    headless::Options options;
    options.seed = 9;
    options.offline = true;
    options.data_dir = dir.path();
    headless::Driver driver(options, content());
    for (const Json& command : planner_log(9)) driver.handle(command);
    const Json days = driver.handle(Json{{"cmd", "chart"}})["days"];
    const Json chart = driver.handle(Json{{"cmd", "tree"}, {"path", "EndGamePopup/RunChart"}})["tree"];
    ASSERT_TRUE(chart.value("shown", false));
    const std::string url = chart.value("texture", std::string{});
    const std::string prefix = "data:image/svg+xml;base64,";
    ASSERT_EQ(url.substr(0, prefix.size()), prefix);
    const std::string svg = unbase64(url.substr(prefix.size()));
    // Searching backwards from position 0 can match only there, which makes this a test for the
    // prefix.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("href"), std::string::npos) << "nothing outside the image";
    // Counts occurrences in the SVG text, moving on one character after each match.
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
        return n;
    };
    size_t events = 0;
    for (const Json& d : days) events += d["events"].size();
    ASSERT_GT(days.size(), 25u);
    EXPECT_EQ(count("<polyline"), 4u) << "net worth, cash, stock, debt";
    EXPECT_GT(events, 0u);
    // This equality needs every day to stay within the limit of three markers; a busier day in
    // this run would break it.
    EXPECT_EQ(count("<circle"), events) << "one marker per event (at most three a day)";
    // Each line has a point per day.
    const size_t first = svg.find("points=\"") + 8;
    // Takes the first line's point list, up to the closing quote. Each point is written "x,y", so
    // the commas count the points.
    const std::string points = svg.substr(first, svg.find('"', first) - first);
    EXPECT_EQ(size_t(std::count(points.begin(), points.end(), ',')), days.size());
    // A new run takes the last one's chart away.
    EXPECT_TRUE(driver.handle(Json{{"cmd", "press"}, {"path", "EndGamePopup/VBoxEndRun/ButtonEndRun"}}).value("ok", false));
    EXPECT_TRUE(driver.handle(Json{{"cmd", "press"}, {"path", "EndGamePopup/VBoxPostGame/ButtonReplay"}}).value("ok", false));
    // The fallback "?" tells a missing texture field from an empty one; only the empty one passes.
    EXPECT_EQ(driver.handle(Json{{"cmd", "tree"}, {"path", "EndGamePopup/RunChart"}})["tree"].value("texture", std::string{"?"}), "");
}

// The axis labels never print over each other: a run that dips just under zero before it climbs labels
// zero and the top, not "-$2k" on top of "$0".
TEST(Chart, AxisLabelsNextToZeroAreLeftOut) {
    std::vector<game::DayRecord> days;
    for (int day = 1; day <= 30; ++day) {
        game::DayRecord d;
        d.day = day;
        // Net worth is 0 - 2000 = -2000 on day 1 and 98000 afterwards, so the lowest value lies
        // about 2% of the scale below zero, too close for a label of its own.
        d.cash = day == 1 ? 0 : 100000;
        d.debt = 2000;
        d.closed = true;
        days.push_back(d);
    }
    const std::string svg = game::run_chart_svg(days, 30, content().shell);
    std::vector<double> ys;
    // This x position picks out the value axis's labels; stod() then reads the y that follows and
    // stops at the quote.
    const std::string axis = "<text x=\"41.0\" y=\"";
    for (size_t at = svg.find(axis); at != std::string::npos; at = svg.find(axis, at + 1)) ys.push_back(std::stod(svg.substr(at + axis.size())));
    ASSERT_GE(ys.size(), 2u) << svg;
    // Sorted by height, it is enough to compare neighbours.
    std::sort(ys.begin(), ys.end());
    for (size_t i = 1; i < ys.size(); ++i) EXPECT_GE(ys[i] - ys[i - 1], 9.0) << "labels at " << ys[i - 1] << " and " << ys[i];
    EXPECT_NE(svg.find(">$0</text>"), std::string::npos);
    EXPECT_NE(svg.find(">$100k</text>"), std::string::npos);
}

// The chart's words are the data files' and reach the image as text: a name holding markup characters
// neither breaks the SVG nor adds to it.
TEST(Chart, ItsWordsComeFromTheDataFilesAsText) {
    game::ShellTexts texts = content().shell;
    // Holds an ampersand and a tag, both of which would change the markup if they went in raw.
    texts.chart_cash = "Cash & <b>more</b>";
    texts.chart_event = "{event} on day {day}";
    std::vector<game::DayRecord> days(3);
    for (int i = 0; i < 3; ++i) days[size_t(i)].day = i + 1;
    days[2].events = {game::RunEvent::Threat};
    const std::string svg = game::run_chart_svg(days, 30, texts);
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Cash &amp; &lt;b&gt;more&lt;/b&gt;"), 2u) << "the line's tooltip and the legend";
    EXPECT_EQ(count("<b>"), 0u);
    // The pattern set above is filled in with the event's word and its day. The expected word is
    // not escaped here, so this holds while the data file's word has no markup characters.
    EXPECT_EQ(count("<title>" + texts.chart_threat + " on day 3</title>"), 1u);
    EXPECT_EQ(count(">" + texts.chart_threat_mark + "</text>"), 1u);
    EXPECT_EQ(count("<title>" + texts.chart_title + "</title>"), 1u);
}

}  // namespace
