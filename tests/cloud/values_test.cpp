// Field paths and update masks, whose corner cases are easier to see in a table than over HTTP; and the
// HTTP texts the server writes and reads by hand (answer heads, percent escapes).
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include "cloud/Clock.h"

#include "cloud/auth/Crypto.h"
#include "cloud/documents/DocumentFields.h"
#include "cloud/documents/FirestoreValues.h"
#include "cloud/http/HttpMessage.h"
#include "cloud/http/JsonBody.h"
#include "cloud/http/Url.h"

#include <sstream>

namespace velquor::cloud {
namespace {

using json = nlohmann::ordered_json;

TEST(CloudValues, FieldPathsParseAsFirestoreWritesThem) {
    // Backticks let a name hold what a bare one cannot, such as a space or a dot, so a.b in
    // backticks is one name, not two. Refused are the empty path, an empty name on either side of
    // a dot, a bare name that starts with a digit or holds a space, and a quote left open.
    const std::vector<std::pair<std::string, std::optional<std::vector<std::string>>>> cases = {
        {"score", std::vector<std::string>{"score"}},
        {"a.b_c", std::vector<std::string>{"a", "b_c"}},
        {"`odd name`.x", std::vector<std::string>{"odd name", "x"}},
        {"`with \\` tick`", std::vector<std::string>{"with ` tick"}},
        {"`a.b`", std::vector<std::string>{"a.b"}},
        {"", std::nullopt},
        {"a.", std::nullopt},
        {".a", std::nullopt},
        {"1abc", std::nullopt},
        {"has space", std::nullopt},
        {"`unclosed", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_field_path(text), expected) << text;
}

TEST(CloudValues, AnUpdateMaskSetsNamedFieldsDeletesAbsentOnesAndKeepsTheRest) {
    json before = {{"keep", {{"integerValue", "1"}}},
                   {"gone", {{"integerValue", "2"}}},
                   {"map", {{"mapValue", {{"fields", {{"in", {{"integerValue", "3"}}}, {"out", {{"integerValue", "4"}}}}}}}}}};
    json body = {{"new", {{"stringValue", "n"}}},
                 {"map", {{"mapValue", {{"fields", {{"in", {{"integerValue", "30"}}}}}}}}},
                 {"unmasked", {{"stringValue", "u"}}}};
    // new is set from the body. gone and map.out are in the mask but not in the body, so they are
    // deleted, and map.in goes from 3 to 30. deep.x is in neither document and must not leave an
    // empty deep behind. unmasked is in the body alone and is ignored.
    auto after = apply_update_mask(before, body, {{"new"}, {"gone"}, {"map", "in"}, {"map", "out"}, {"deep", "x"}});
    json expected = {{"keep", {{"integerValue", "1"}}},
                     {"map", {{"mapValue", {{"fields", {{"in", {{"integerValue", "30"}}}}}}}}},
                     {"new", {{"stringValue", "n"}}}};
    // ordered_json compares members in order as well, so a new field has to come after the ones
    // kept.
    EXPECT_EQ(after, expected);
    // Deleting the last field of a map leaves an empty map written as {}.
    auto emptied = apply_update_mask(expected, json::object(), {{"map", "in"}});
    EXPECT_EQ(emptied["map"], json({{"mapValue", json::object()}}));
}

// Documents are stored as nlohmann's dump() writes them; the writer's own must give the same bytes.
TEST(CloudValues, StoredTextIsWhatTheLibraryWouldHaveWritten) {
    // The numbers include the largest unsigned 64-bit integer and doubles whose text is easy to
    // get wrong: 2.0 must keep its point and -0.0 its sign, or reading them back would give
    // another type or value.
    const std::vector<std::string> documents = {
        R"({})",
        R"({"s":{"stringValue":"quote \" backslash \\ tab \t nl \n cr \r bs \b ff \f ctl \u0001\u001f del \u007f é ✓ 😀 /"}})",
        R"({"i":{"integerValue":"-9223372036854775808"},"n":-3,"u":18446744073709551615,"t":true,"f":false,"z":null})",
        R"({"d":{"doubleValue":0.1},"e":1e300,"g":-2.5e-308,"w":2.0,"x":123456789.125,"y":-0.0})",
        R"({"a":{"arrayValue":{"values":[{"integerValue":"1"},{"mapValue":{"fields":{"k":{"booleanValue":true}}}}]}},"empty":[],"o":{}})",
    };
    for (const auto& text : documents) {
        auto value = json::parse(text);
        std::string out;
        append_json(out, value);
        EXPECT_EQ(out, value.dump()) << text;
    }
}

// What a write's body was read as before the one-pass reader: the tree, checked, written out.
std::optional<std::string> read_by_tree(std::string_view body) {
    auto parsed = parse_json_body<json>(body);
    if (!parsed.value || !parsed.value->is_object()) return std::nullopt;
    json fields = json::object();
    // A missing or null fields counts as an empty document, so {} and {"fields":null} both give
    // {}.
    if (auto it = parsed.value->find("fields"); it != parsed.value->end() && !it->is_null()) {
        std::string error;
        // The tree is moved in and not read again; fields receives the canonical form, for example
        // integerValue 7 as the text "7".
        if (!canonical_fields(std::move(*it), fields, error)) return std::nullopt;
    }
    std::string text;
    append_json(text, fields);
    return text;
}

// The one-pass reader must store what the tree reader stored, size it and show it to the rules the same
// way; whatever it refuses, the tree reader refuses too (or reads, for the forms it leaves to it).
void expect_read_as_by_tree(std::string_view body, bool taken) {
    auto fast = DocumentFields::from_body(body);
    auto slow = read_by_tree(body);
    EXPECT_EQ(fast.has_value(), taken) << body;
    // A refusal covers both a body the tree reader may still read and one that both refuse; there
    // is then nothing to compare.
    if (!fast) return;
    ASSERT_TRUE(slow) << body;
    EXPECT_EQ(fast->text(), *slow) << body;
    json tree = json::parse(*slow);
    EXPECT_EQ(fast->document_size("c/d"), document_size("c/d", tree)) << body;
    // The loop below takes fields by position, so a differing count must end the test before the
    // index runs past the end. Order counts too: ordered_json yields the names as stored.
    ASSERT_EQ(fast->fields().size(), tree.size()) << body;
    std::string scratch;
    size_t i = 0;
    for (const auto& [name, value] : tree.items()) {
        const auto& f = fast->fields()[i++];
        EXPECT_EQ(fast->decoded(f.name, scratch), name) << body;
        EXPECT_EQ(fast->view(f.value.text), value.dump()) << body;
        if (value.contains("stringValue")) {
            EXPECT_EQ(fast->decoded(f.value.string, scratch), value["stringValue"].get<std::string>());
        }
        if (value.contains("integerValue")) {
            // The stored text has no needless zeros or sign: "007" has to be stored as "7" and -0
            // as "0", or this would not match std::to_string.
            EXPECT_EQ(std::to_string(f.value.integer), value["integerValue"].get<std::string>());
        }
        if (value.contains("arrayValue")) {
            EXPECT_EQ(f.value.count, value["arrayValue"].value("values", json::array()).size());
        }
    }
}

TEST(CloudValues, WriteBodiesReadInOnePassAreStoredAsTheTreeStoredThem) {
    const std::vector<std::pair<std::string, bool>> cases = {
        // body, read in one pass
        {R"({})", true},
        {R"( { "fields" : null } )", true},
        {R"({"fields":{}})", true},
        {"{\"fields\":{\"a\":{\"stringValue\":\"x\"}}}\n", true},
        {R"({"fields":{"s":{"stringValue":"é ✓ 😀 \u00e9 \ud83d\ude00 \" \\ \/ \b\f\n\r\t \u0001 \u007f"},"e":{"stringValue":""}}})", true},
        {R"({"fields":{"esc\"aped \u0041":{"booleanValue":true},"n":{"nullValue":null},"m":{"nullValue":"NULL_VALUE"}}})", true},
        {R"({"fields":{"i":{"integerValue":"-9223372036854775808"},"j":{"integerValue":7},"k":{"integerValue":-0},"l":{"integerValue":"007"}}})",
         true},
        {R"({"fields":{"d":{"doubleValue":0.1},"e":{"doubleValue":1e300},"f":{"doubleValue":-0},"g":{"doubleValue":-0.0},"h":{"doubleValue":3}}})",
         true},
        {R"({"fields":{"big":{"doubleValue":18446744073709551616},"neg":{"doubleValue":-9223372036854775809},"tiny":{"doubleValue":5e-324}}})",
         true},
        {R"({"fields":{"n":{"doubleValue":"NaN"},"p":{"doubleValue":"Infinity"},"q":{"doubleValue":"-Infinity"}}})", true},
        {R"({"fields":{"t":{"timestampValue":"2026-01-02T03:04:05.123456789+01:00"},"b":{"bytesValue":"aGk="},"r":{"referenceValue":"projects/p/x"}}})",
         true},
        {R"({"fields":{"g":{"geoPointValue":{"longitude":-180,"latitude":1.5}},"h":{"geoPointValue":{}}}})", true},
        {R"({"fields":{"a":{"arrayValue":{}},"b":{"arrayValue":{"values":[]}},"c":{"arrayValue":{"values":[{"stringValue":"x"},{"mapValue":{"fields":{"y":{"arrayValue":{"values":[{"integerValue":"1"}]}}}}}]}}}})",
         true},
        {R"({"fields":{"m":{"mapValue":{}},"n":{"mapValue":{"fields":{}}},"o":{"mapValue":{"fields":{"p":{"mapValue":{"fields":{"q":{"booleanValue":false}}}}}}}}})",
         true},
        // Left to the tree reader, which reads them.
        {R"({"name":"x","fields":{}})", false},
        {"\xef\xbb\xbf{\"fields\":{}}", false},
        {R"({"fields":{"\u0061b":{"stringV\u0061lue":"x"}}})", false},
        // Refused by both.
        {R"()", false},
        {R"([])", false},
        {R"({"fields":{}} {})", false},
        {R"({"fields":{},"fields":{}})", false},
        {R"({"fields":[]})", false},
        {R"({"fields":{"a":{"stringValue":"x"},"a":{"stringValue":"y"}}})", false},
        {R"({"fields":{"a":{"stringValue":"x","integerValue":"1"}}})", false},
        {R"({"fields":{"a":{}}})", false},
        {R"({"fields":{"":{"nullValue":null}}})", false},
        {R"({"fields":{"__x__":{"nullValue":null}}})", false},
        {R"({"fields":{"a":{"stringValue":1}}})", false},
        {R"({"fields":{"a":{"stringValue":"\ud800"}}})", false},
        {R"({"fields":{"a":{"stringValue":"\x"}}})", false},
        {"{\"fields\":{\"a\":{\"stringValue\":\"\xc0\xaf\"}}}", false},
        {"{\"fields\":{\"a\":{\"stringValue\":\"\xed\xa0\x80\"}}}", false},
        {"{\"fields\":{\"a\":{\"stringValue\":\"tab\there\"}}}", false},
        {R"({"fields":{"a":{"integerValue":"9223372036854775808"}}})", false},
        {R"({"fields":{"a":{"integerValue":9223372036854775808}}})", false},
        {R"({"fields":{"a":{"integerValue":1.0}}})", false},
        {R"({"fields":{"a":{"integerValue":"+1"}}})", false},
        {R"({"fields":{"a":{"integerValue":01}}})", false},
        {R"({"fields":{"a":{"doubleValue":1e400}}})", false},
        {R"({"fields":{"a":{"doubleValue":"nan"}}})", false},
        {R"({"fields":{"a":{"doubleValue":.5}}})", false},
        {R"({"fields":{"a":{"booleanValue":"true"}}})", false},
        {R"({"fields":{"a":{"nullValue":0}}})", false},
        {R"({"fields":{"a":{"timestampValue":"2026-02-30T00:00:00Z"}}})", false},
        {R"({"fields":{"a":{"bytesValue":"a"}}})", false},
        {R"({"fields":{"a":{"referenceValue":"x"}}})", false},
        {R"({"fields":{"a":{"geoPointValue":{"latitude":91}}}})", false},
        {R"({"fields":{"a":{"geoPointValue":{"latitude":1,"latitude":2}}}})", false},
        {R"({"fields":{"a":{"arrayValue":{"values":[{"arrayValue":{}}]}}}})", false},
        {R"({"fields":{"a":{"arrayValue":{"values":{}}}}})", false},
        {R"({"fields":{"a":{"arrayValue":{"other":[]}}}})", false},
        {R"({"fields":{"a":{"mapValue":{"fields":null}}}})", false},
        {R"({"fields":{"a":{"mapValue":{"fields":{"b":{"nullValue":null},"b":{"nullValue":null}}}}}})", false},
        {R"({"fields":{"a":{"unknownValue":1}}})", false},
        {R"({"fields":{"a":{"stringValue":"x"},}})", false},
    };
    for (const auto& [body, taken] : cases) expect_read_as_by_tree(body, taken);

    // Deep nesting: 20 levels of maps are a document, 21 are not.
    auto nested = [](int levels) {
        // One level is the null value alone, directly in the document's own fields; each further
        // level wraps it in one more map. nested(20) therefore has 19 mapValue objects, the
        // document's fields being the first level.
        std::string v = R"({"nullValue":null})";
        for (int i = 1; i < levels; ++i) v = R"({"mapValue":{"fields":{"x":)" + v + "}}}";
        return R"({"fields":{"x":)" + v + "}}";
    };
    expect_read_as_by_tree(nested(20), true);
    expect_read_as_by_tree(nested(21), false);
    // Many names: repeats are found past the small maps' scan.
    std::string many = R"({"fields":{)";
    // f0 to f299, each with a comma after it, so the one name added below closes the list.
    // Repeating f0 sets the first name against the 301st, as far apart as they can be.
    for (int i = 0; i < 300; ++i) many += "\"f" + std::to_string(i) + R"(":{"integerValue":"1"},)";
    expect_read_as_by_tree(many + R"("f0":{"integerValue":"1"}}})", false);
    expect_read_as_by_tree(many + R"("g":{"integerValue":"1"}}})", true);

    // Every byte of a rich body removed, doubled or replaced: whatever the one pass still takes, it must
    // store as the tree reader stores it.
    const std::string rich =
        R"({"fields":{"s":{"stringValue":"a\"é\u0001"},"i":{"integerValue":"-12"},"d":{"doubleValue":-1.5e3},)"
        R"("a":{"arrayValue":{"values":[{"stringValue":"x"},{"booleanValue":true}]}},"m":{"mapValue":{"fields":{"n":{"nullValue":null}}}}}})";
    // JSON's own punctuation, pieces of a number, a space, and a lone UTF-8 continuation byte.
    const std::string bytes = "\"\\{}[],:0-. e\x80";
    for (size_t i = 0; i < rich.size(); ++i) {
        // For abc and i = 1 these are ac and abbc. The next loop adds 14 replacements, so each
        // position gives 16 bodies. Where the byte is half of é, dropping it also breaks the
        // UTF-8.
        std::vector<std::string> variants = {rich.substr(0, i) + rich.substr(i + 1), rich.substr(0, i + 1) + rich.substr(i)};
        for (char c : bytes) variants.push_back(rich.substr(0, i) + c + rich.substr(i + 1));
        for (const auto& v : variants) {
            auto fast = DocumentFields::from_body(v);
            // Declining is allowed here; only a body that is taken has to agree with the tree
            // reader.
            if (!fast) continue;
            auto slow = read_by_tree(v);
            ASSERT_TRUE(slow) << v;
            EXPECT_EQ(fast->text(), *slow) << v;
        }
    }
}

TEST(CloudValues, AMaskOfTopLevelNamesSplicesWhatTheTreeWouldHaveMade) {
    const json before = {{"keep", {{"integerValue", "1"}}},
                         {"gone", {{"integerValue", "2"}}},
                         {"swap", {{"stringValue", "old"}}},
                         {"odd \"name\"", {{"booleanValue", true}}},
                         {"map", {{"mapValue", {{"fields", {{"in", {{"integerValue", "3"}}}}}}}}}};
    const json body = {{"new", {{"stringValue", "n"}}},
                       {"swap", {{"stringValue", "fresh"}}},
                       {"odd \"name\"", {{"booleanValue", false}}},
                       {"map", {{"mapValue", {{"fields", {{"in", {{"integerValue", "30"}}}}}}}}},
                       {"unmasked", {{"stringValue", "u"}}}};
    // The rows add, delete and replace; name a field that needs escaping, one absent from both
    // sides and one twice; name every field of before; and name nothing.
    const std::vector<std::vector<std::vector<std::string>>> masks = {
        {{"new"}, {"gone"}, {"swap"}},
        {{"odd \"name\""}, {"absent"}, {"new"}, {"new"}},
        {{"keep"}, {"gone"}, {"swap"}, {"odd \"name\""}, {"map"}},
        {},
        {{"map", "in"}, {"new"}},  // a path into a map: made on the trees
    };
    auto b = DocumentFields::from_canonical(before), f = DocumentFields::from_canonical(body);
    for (const auto& mask : masks) EXPECT_EQ(DocumentFields::masked(b, f, mask).text(), apply_update_mask(before, body, mask).dump());
}

// Firestore's times as gmtime and printf would write them, on the edges of days, months, leap years and eras.
TEST(CloudValues, TimesAreWrittenAsTheCLibraryWritesThem) {
    // Among these are the first second of 1970 and the one before it, the ends of a minute and of
    // a day, 29 February 2000 from start to end, 28 February 2100 in a century year without a leap
    // day, the start of year 1 and the end of 9999.
    std::vector<int64_t> seconds = {0, -1, 59, 86399, 86400, 951782400, 951868799, 4107456000, -62135596800, 253402300799, 1767225599};
    // From 1900 to 2100 in steps of 90 days and 1777 seconds, so the date and the time of day both
    // move.
    for (int64_t s = -2208988800; s < 4102444800; s += 7777777) seconds.push_back(s);
    for (int64_t s : seconds) {
        std::time_t t = s;
        std::tm tm{};
        gmtime_r(&t, &tm);
        char day[80];  // room for any ints, so nothing is ever cut
        std::snprintf(day, sizeof day, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                      tm.tm_sec);
        // Times before 1970 must round down: for s = -1 the argument is -999993, which is second
        // -1 and 7 microseconds, written 1969-12-31T23:59:59.000007Z. Dividing towards zero would
        // give second 0 and a negative rest.
        EXPECT_EQ(rfc3339_us(s * 1000000 + 7), std::string(day) + ".000007Z") << s;
        EXPECT_EQ(rfc3339_ms(s * 1000 + 42), std::string(day) + ".042Z") << s;
    }
}

// The ID token's own coder against libsodium's, on every length of remainder and every byte value.
TEST(CloudValues, TokensAreCodedInBase64urlAsLibsodiumCodesThem) {
    crypto_init();
    std::string all;
    for (int c = 0; c < 256; ++c) all += char(c);
    // Base64 works on groups of three bytes, so 0 to 70 covers a remainder of none, one and two,
    // after many whole groups, as well as the empty input.
    for (size_t n = 0; n <= 70; ++n) {
        std::string data = random_bytes(n), out = "prefix.";
        append_base64url(out, data);
        EXPECT_EQ(out, "prefix." + base64url_encode(data)) << n;
        // The text before the code is 7 bytes long and shows that the coder appends; what follows
        // it must decode to the same data.
        EXPECT_EQ(base64url_decode(out.substr(7)), data) << n;
    }
    std::string out;
    append_base64url(out, all);
    EXPECT_EQ(out, base64url_encode(all));
}

TEST(CloudValues, AnswerHeadsAreWrittenAsBeastsSerializerWritesThem) {
    struct Case {
        unsigned status;
        unsigned version;
        std::string reason;
        std::vector<std::pair<std::string, std::string>> fields;
        std::string body;
    };
    // An empty reason leaves the phrase to the status, and 599 has no standard one. 11 and 10 are
    // Beast's numbers for HTTP/1.1 and 1.0. The fields include an empty value, a value with a
    // colon and a repeated Vary; 204 and 101 are statuses that carry no body.
    const std::vector<Case> cases = {
        {200, 11, "", {{"Content-Type", "application/json; charset=UTF-8"}, {"Cache-Control", "no-store"}}, "{\"a\":1}"},
        {404, 10, "", {{"X-Odd-Name", ""}, {"content-type", "text/plain"}}, "Not found"},
        {204, 11, "", {}, ""},
        {429, 11, "Slow Down", {{"Retry-After", "30"}, {"Vary", "Origin"}, {"Vary", "Accept-Encoding"}}, "x"},
        {599, 11, "", {{"X-A", "b: c"}}, ""},
        {101, 11, "", {{"Connection", "upgrade"}}, ""},
    };
    for (const auto& c : cases) {
        Response res;
        res.result(c.status);
        res.version(c.version);
        if (!c.reason.empty()) res.reason(c.reason);
        // insert adds a field even if the name is there already; set would leave only the second
        // Vary.
        for (const auto& [name, value] : c.fields) res.insert(name, value);
        res.body() = c.body;
        // Works out Content-Length from the body and the status, so it has to follow both.
        res.prepare_payload();
        std::ostringstream beast;
        beast << res;
        std::string ours;
        write_answer_head(res, ours);
        EXPECT_EQ(ours + c.body, beast.str()) << c.status;
    }
}

TEST(CloudValues, PercentEscapesAreDecodedAndBrokenOnesRefused) {
    // The flag says whether + means a space, as in forms: a%20b+c gives "a b c" with it and "a
    // b+c" without. An escaped plus, %2b or %2B, stays a plus even then. An escape needs two hex
    // digits, so %%41 is refused at its first percent sign. A decoded NUL is kept, so the expected
    // text there is given with its length.
    const std::vector<std::tuple<std::string, bool, std::optional<std::string>>> cases = {
        {"", true, ""},
        {"plain-text_1.2~", true, "plain-text_1.2~"},
        {"a%20b+c", true, "a b c"},
        {"a%20b+c", false, "a b+c"},
        {"%41%62%2b%2B%25", true, "Ab++%"},
        {"%00x", true, std::string("\0x", 2)},
        {"++", true, "  "},
        {"end%2", true, std::nullopt},
        {"end%", true, std::nullopt},
        {"%g1", true, std::nullopt},
        {"%1G", true, std::nullopt},
        {"%%41", true, std::nullopt},
        {"grant_type=refresh_token&refresh_token=AMf-vBx%3D%3D", true, "grant_type=refresh_token&refresh_token=AMf-vBx=="},
    };
    for (const auto& [text, plus, want] : cases) EXPECT_EQ(percent_decode(text, plus), want) << text;
}

}  // namespace
}  // namespace velquor::cloud
