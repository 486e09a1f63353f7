#include <platform/Json.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using platform::Json;

// The same tree: the same kinds (a whole number stays unsigned, signed or a double as the library
// makes it), the same members in the same order, reals to the bit.
bool same_tree(const Json& a, const Json& b) {
    std::vector<std::pair<const Json*, const Json*>> todo{{&a, &b}};  // as deep as the tests nest, off the stack
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (x->type() != y->type()) return false;
        if (x->is_object() || x->is_array()) {
            if (x->size() != y->size()) return false;
            for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
                if (x->is_object() && i.key() != j.key()) return false;
                todo.emplace_back(&*i, &*j);
            }
        } else if (x->is_number_float()) {
            if (std::signbit(x->get<double>()) != std::signbit(y->get<double>()) || *x != *y) return false;
        } else if (*x != *y) {
            return false;
        }
    }
    return true;
}

// The library's parser is the reference: refused where it refuses, else the same tree.
void expect_as_library(const std::string& text) {
    const Json want = Json::parse(text, nullptr, false);
    const auto got = platform::parse_json(text);
    if (want.is_discarded()) {
        EXPECT_FALSE(got.has_value()) << text;
    } else {
        ASSERT_TRUE(got.has_value()) << text;
        EXPECT_TRUE(same_tree(*got, want)) << text << "\n  read " << platform::dump_json(*got);
    }
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(ParseJson, ReadsWhatTheLibraryReadsAndRefusesWhatItRefuses) {
    const std::string cases[] = {
        // Bad text, refused rather than thrown.
        "", " ", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1} trailing", "\xff\xfe", "[1,]", "{\"a\":1,}", "{,}", "[,1]",
        "{\"a\" 1}", "{1:2}", "{\"a\":1 \"b\":2}", "[1 2]", "tru", "truex", "nulll", "\"open", "'single'", "[\"a\"]]",
        "\xef\xbb", "\xef\xbb\xbf", "\xef\xbb\xbf[1]", "\xef\xbb\xbf \xef\xbb\xbf1",
        // A NUL byte ends the text for the library, between values; anywhere else it is refused.
        {"\0", 1}, {"1\0", 2}, {"[]\0x", 4}, {"[] \0 ]", 6}, {"[1,\0]", 5}, {"{\"a\0\":1}", 9}, {"\"a\0\"", 4}, {"tr\0ue", 5},
        // Numbers: whole ones unsigned, signed or past both; fractions, exponents, the grammar's edges.
        "0", "-0", "-", "01", "-01", "1.", ".5", "1.5", "-1.5e3", "1E+2", "1e-2", "1e", "1e+", "2.", "+1", "0x10", "1.0",
        "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "9223372036854775808",
        "1e308", "1e309", "-1e309", "1e-400", "123456789012345678901234567890", "0.1", "-0.0", "[0e0, 0E-0, 1e00001]",
        "1.7976931348623157e308", "4.9406564584124654e-324", "[NaN]", "[Infinity]",
        // Strings: escapes, surrogate pairs, control characters, UTF-8 held strict.
        "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"", "\"\\u0041\\u00e9\\u20AC\\ud83d\\ude00\"", "\"\\u0000\"", "\"\\ud83d\"",
        "\"\\ude00\"", "\"\\ud83d\\u0041\"", "\"\\ud83dx\"", "\"\\u12\"", "\"\\u12g4\"", "\"\\x\"", "\"\\\"", "\"a\tb\"",
        "\"a\nb\"", "\"\x7f\"", "\"\xc3\xa9\xe2\x80\x99\xf0\x9f\x90\x8e\"", "\"\xc3\"", "\"\xc0\xaf\"", "\"\xe0\x80\x80\"",
        "\"\xed\xa0\x80\"", "\"\xed\x9f\xbf\"", "\"\xf4\x8f\xbf\xbf\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"",
        "\"\x80\"", "\"\xe2\x80\"",
        // Structure: nesting, empty containers, a member given twice, every kind of value, blanks.
        "[]", "{}", "[[]]", "[{}]", " \t\r\n[ 1 , { } , [ ] ] \n", "{\"a\":1,\"a\":2}", "{\"a\":{\"b\":1},\"a\":[2]}",
        "{\"a\":[1,{\"b\":null}],\"c\":true,\"d\":false,\"\":\"\"}", "[true,false,null]", "\f[1]", "[1]\v",
        "{\"cmd\":\"press\",\"path\":\"BaseCity/PayLoan\",\"n\":3}",
    };
    for (const std::string& text : cases) expect_as_library(text);

    // Deep nesting stays off the call stack.
    expect_as_library(std::string(100000, '[') + std::string(100000, ']'));
    expect_as_library(std::string(100000, '['));
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += "{\"k\":";
    expect_as_library(deep + "1" + std::string(20000, '}'));
}

TEST(ParseJson, ReadsTheGamesOwnTextsAndTheirDamagedCopiesAsTheLibraryDoes) {
    std::vector<std::string> texts;
    for (const char* name : {"items.json", "cities.json", "inbox.json", "pages.json", "shell.json"})
        texts.push_back(file_text(std::string(VELQUOR_REPO) + "/data/" + name));
    // The driver's commands and answers from a whole recorded run.
    std::istringstream transcript(file_text(std::string(VELQUOR_REPO) + "/tests/golden/run-seed-7.transcript"));
    for (std::string line; std::getline(transcript, line);)
        if (line.size() > 2) texts.push_back(line.substr(2));
    ASSERT_GT(texts.size(), 100u);
    for (const auto& text : texts) ASSERT_NO_FATAL_FAILURE(expect_as_library(text));

    // Each a byte changed, dropped or doubled somewhere, or cut short: what one reader refuses, the other does.
    std::mt19937 random(11);
    const char bytes[] = "{}[]\":,\\ u0123456789abcdefABCDEF+-.eE \t\n\x01\x7f\x80\xbf\xc3\xe2\xed\xf0\xff";
    for (int round = 0; round < 4000; ++round) {
        std::string text = texts[random() % texts.size()];
        if (text.empty()) continue;
        const size_t at = random() % text.size();
        switch (random() % 4) {
            case 0: text[at] = bytes[random() % (sizeof bytes - 1)]; break;
            case 1: text.erase(at, 1); break;
            case 2: text.insert(at, 1, text[at]); break;
            default: text.resize(at);
        }
        ASSERT_NO_FATAL_FAILURE(expect_as_library(text));
    }
}

TEST(AppendJson, WritesWhatTheLibraryWritesIncludingEscapesRealsAndTextThatIsNotUtf8) {
    using platform::Json;
    const Json cases[] = {
        Json::object(),
        Json::array(),
        nullptr,
        true,
        Json{{"b", 1}, {"a", {1, -2, 3.5, 0.0, 1e300, -0.1}}, {"c", Json::array({"x", nullptr, false})}},
        std::numeric_limits<int64_t>::min(),
        std::numeric_limits<uint64_t>::max(),
        "plain",
        "quote \" backslash \\ slash / tab \t newline \n cr \r bell \a nul-less \x01\x1f del \x7f",
        "Grandma\xe2\x80\x99s Pills \xf0\x9f\x90\x8e \xc3\xa9",
        "cut \xe2\x80",       // a sequence cut short
        "stray \x80 byte",    // a continuation byte alone
        "overlong \xc0\xaf",  // an overlong slash
        "overlong \xe0\x80\xaf and \xf0\x80\x80\xaf",
        "surrogate \xed\xa0\x80",
        "past the end \xf4\x90\x80\x80",
        Json{{"\xff key", "value \xfe"}},
        std::nan(""),
    };
    for (const auto& value : cases) {
        std::string out = "prefix:";
        platform::append_json(out, value);
        EXPECT_EQ(out, "prefix:" + value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    // Texts of bytes drawn mostly from where UTF-8 goes wrong, and reals of any bit pattern.
    std::mt19937 random(5);
    const char bytes[] = "a\"\\\x01\x1f\x7f\x80\x8f\x90\x9f\xa0\xbf\xc0\xc2\xdf\xe0\xe1\xed\xee\xef\xf0\xf1\xf4\xf5\xff";
    for (int i = 0; i < 3000; ++i) {
        std::string text(random() % 8, ' ');
        for (char& c : text) c = bytes[random() % (sizeof bytes - 1)];
        const uint64_t bits = (uint64_t{random()} << 32) | random();
        double real;
        std::memcpy(&real, &bits, sizeof real);
        for (const Json& value : {Json(text), Json(real)}) {
            std::string out;
            platform::append_json(out, value);
            ASSERT_EQ(out, value.dump(-1, ' ', false, Json::error_handler_t::replace));
        }
    }
}

TEST(JsonObjectText, WritesTheObjectAsTheLibraryDoesWhateverOrderItsMembersComeIn) {
    using platform::Json;
    // Keys that sort by their bytes (capitals, '_', prefixes, UTF-8, the empty key), one given twice.
    const std::vector<std::pair<std::string, Json>> members = {
        {"b", 1},
        {"a_b", "text \"quoted\" \x01 \xe2\x80\x99"},
        {"aB", -7},
        {"a", true},
        {"A", std::numeric_limits<uint64_t>::max()},
        {"_", nullptr},
        {"\xc3\xa9", 0.225},
        {"", Json::array({1, "x", Json{{"z", 1}, {"y", 2}}})},
        {"bad", "cut \xe2\x80"},
        {"b", false},  // the last value of a key given twice wins, as assigning a member does
    };
    auto put = [](platform::JsonObjectText& o, const std::string& key, const Json& v) {
        // Through the typed overloads where there is one.
        if (v.is_boolean()) o.put(key, v.get<bool>());
        else if (v.is_number_unsigned()) o.put(key, v.get<uint64_t>());
        else if (v.is_number_integer()) o.put(key, v.get<int64_t>());
        else if (v.is_number_float()) o.put(key, v.get<double>());
        else if (v.is_string()) o.put(key, v.get<std::string>());
        else if (v.is_null()) o.put_null(key);
        else o.put(key, v);
    };
    platform::JsonObjectText object;
    for (int order = 0; order < 3; ++order) {
        std::vector<std::pair<std::string, Json>> given = members;
        if (order == 1) std::rotate(given.begin(), given.begin() + 4, given.end() - 1);  // the repeated key stays last
        if (order == 2) std::reverse(given.begin(), given.end() - 1);
        Json expected = Json::object();
        for (const auto& [key, value] : given) {
            expected[key] = value;
            put(object, key, value);
        }
        std::string out = "prefix:";
        object.append_to(out);  // the writer is reused: each round starts empty
        EXPECT_EQ(out, "prefix:" + expected.dump(-1, ' ', false, Json::error_handler_t::replace)) << order;
    }
    std::string empty;
    object.append_to(empty);
    EXPECT_EQ(empty, "{}");
}
