/*
 * Tests the settings that choose the cloud addresses, the conversion between plain JSON and
 * Firestore's typed values, and the reader of Firestore answers. Address and value tests compare
 * with texts written out here. The answer tests mostly decode the same body a second way, through
 * the JSON library's tree and from_firestore_fields, and demand the same result, so a change to
 * that decoder also changes what the reader must do. The last test writes random documents with
 * to_firestore_fields and reads them back.
 */
#include <cmath>
#include <random>
#include <limits>

#include <gtest/gtest.h>

#include <platform/CloudEndpoints.h>
#include <platform/FirestoreAnswers.h>
#include <platform/FirestoreValues.h>

using platform::CloudEndpoints;
using platform::CloudSettings;
using platform::Json;

TEST(CloudEndpoints, EmptyAddressesMeanGooglesHostsAndRootsMeanTheEmulatorLayout) {
    CloudSettings s;
    s.project_id = "velquor-prod";
    CloudEndpoints hosted = CloudEndpoints::from(s);
    EXPECT_EQ(hosted.identity_toolkit, "https://identitytoolkit.googleapis.com/v1");
    EXPECT_EQ(hosted.secure_token, "https://securetoken.googleapis.com/v1/token");
    EXPECT_EQ(hosted.documents, "https://firestore.googleapis.com/v1/projects/velquor-prod/databases/(default)/documents");

    // The slash at the end must not be doubled in the results. The auth emulator keeps Google's
    // host name as the first part of the path, while the Firestore path starts directly with v1.
    s.auth_url = "http://127.0.0.1:9099/";
    s.firestore_url = "http://127.0.0.1:8080";
    CloudEndpoints local = CloudEndpoints::from(s);
    EXPECT_EQ(local.identity_toolkit, "http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1");
    EXPECT_EQ(local.secure_token, "http://127.0.0.1:9099/securetoken.googleapis.com/v1/token");
    EXPECT_EQ(local.documents, "http://127.0.0.1:8080/v1/projects/velquor-prod/databases/(default)/documents");
}

TEST(CloudEndpoints, EmulatorVariablesReplaceBuildSettingsWhenTheyAreLoopbackHostAndPort) {
    struct Case {
        const char* value;
        const char* root;  // empty: refused, the earlier setting stays
    };
    const Case cases[] = {
        {"127.0.0.1:9099", "http://127.0.0.1:9099"},
        {"localhost:8080", "http://localhost:8080"},
        {"[::1]:9099", "http://[::1]:9099"},
        {"10.0.2.2:9099", ""},  // plain http off the machine would carry tokens in the clear
        {"127.0.0.1", ""},
        {"http://127.0.0.1:9099", ""},
        {"127.0.0.1:90x9", ""},
        {"user@127.0.0.1:9099", ""},
        {"127.0.0.1:9099/path", ""},
    };
    for (const auto& c : cases) {
        CloudSettings s;
        s.auth_url = "https://accounts.example";
        std::string problem;
        // Every other variable reads as unset, so this run may change the auth address alone, and
        // firestore_url has to stay empty.
        s.apply_environment([&](const char* name) { return std::string(name) == "FIREBASE_AUTH_EMULATOR_HOST" ? c.value : nullptr; },
                            &problem);
        EXPECT_EQ(s.auth_url, *c.root ? c.root : "https://accounts.example") << c.value;
        EXPECT_EQ(problem.empty(), *c.root != 0) << c.value;
        EXPECT_TRUE(s.firestore_url.empty());
    }
}

TEST(CloudEndpoints, RootsAreHttpsOrLoopbackHttp) {
    // https may name any host and carry a path, while plain http is for loopback only. Unlike in
    // the emulator variables, the port may be left out.
    for (const char* ok : {"https://velquor.example", "https://velquor.example/api", "http://127.0.0.1:8080", "http://localhost"})
        EXPECT_TRUE(platform::is_allowed_cloud_root(ok)) << ok;
    // Besides the wrong schemes, this refuses a user name and password, a query, and an https
    // address without a host.
    for (const char* bad : {"http://velquor.example", "ftp://127.0.0.1", "https://u:p@velquor.example", "https://velquor.example/?a=1",
                            "javascript:alert(1)", "https://"})
        EXPECT_FALSE(platform::is_allowed_cloud_root(bad)) << bad;
}

TEST(FirestoreValues, EveryPlainValueHasOneTypedFormAndComesBackUnchanged) {
    struct Case {
        Json plain;
        const char* typed;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would show as a last digit of 2. The smallest int64 has one more in magnitude than the
    // largest, which catches a reader that parses the digits first and negates afterwards. Empty
    // lists and maps have no inner "values" or "fields".
    const Case cases[] = {
        {nullptr, R"({"nullValue":null})"},
        {true, R"({"booleanValue":true})"},
        {int64_t{9007199254740993}, R"({"integerValue":"9007199254740993"})"},
        {std::numeric_limits<int64_t>::min(), R"({"integerValue":"-9223372036854775808"})"},
        {2.5, R"({"doubleValue":2.5})"},
        {"’s \"q\"", R"({"stringValue":"’s \"q\""})"},
        {Json::array(), R"({"arrayValue":{}})"},
        {Json::array({"a", 1}), R"({"arrayValue":{"values":[{"stringValue":"a"},{"integerValue":"1"}]}})"},
        {Json::object(), R"({"mapValue":{}})"},
        {Json{{"k", false}}, R"({"mapValue":{"fields":{"k":{"booleanValue":false}}}})"},
    };
    for (const auto& c : cases) {
        auto typed = platform::to_firestore_value(c.plain);
        ASSERT_TRUE(typed) << c.plain.dump();
        EXPECT_EQ(*typed, c.typed);
        auto back = platform::from_firestore_value(Json::parse(c.typed));
        ASSERT_TRUE(back) << c.typed;
        EXPECT_EQ(*back, c.plain) << c.typed;
    }
}

TEST(FirestoreValues, FieldsGoOnTheWireInTheGameOrder) {
    // A name given twice keeps its first place and its last value; text that is not UTF-8 is replaced, not thrown on.
    const platform::DocumentFields f = {{"score", 5}, {"name", "a"}, {"icon", 2.5}, {"name", std::string("b\xff")}};
    // The whole text is compared, so order counts: name stands second, where it was first given,
    // but with the value of the fourth entry, whose byte 0xFF has become U+FFFD.
    EXPECT_EQ(*platform::to_firestore_fields(f),
              R"({"score":{"integerValue":"5"},"name":{"stringValue":"b�"},"icon":{"doubleValue":2.5}})");
    EXPECT_EQ(*platform::to_firestore_fields({}), "{}");
}

TEST(FirestoreValues, ValuesWithoutAFormAreRefusedAndOddAnswersAreRead) {
    EXPECT_FALSE(platform::to_firestore_value(Json::array({Json::array({1})})));  // no list in a list
    // 2^63 is 9223372036854775808, one more than the largest int64, so it has no integerValue.
    EXPECT_FALSE(platform::to_firestore_value(Json(uint64_t{1} << 63)));
    // JSON has no number for infinity, so it travels as text inside doubleValue.
    EXPECT_EQ(*platform::to_firestore_value(std::numeric_limits<double>::infinity()), R"({"doubleValue":"Infinity"})");

    // NaN is not equal to itself, so EXPECT_EQ could not check this one.
    EXPECT_TRUE(std::isnan(platform::from_firestore_value(Json::parse(R"({"doubleValue":"NaN"})"))->get<double>()));
    EXPECT_EQ(*platform::from_firestore_value(Json::parse(R"({"doubleValue":1})")), 1.0);
    EXPECT_EQ(*platform::from_firestore_value(Json::parse(R"({"timestampValue":"2026-12-30T01:53:23Z"})")), "2026-12-30T01:53:23Z");
    EXPECT_EQ(*platform::from_firestore_value(Json::parse(R"({"geoPointValue":{"latitude":1.5}})")),
              (Json{{"latitude", 1.5}, {"longitude", 0.0}}));
    // In turn: digits followed by a letter, a number too large for int64, text that is a number,
    // an unknown kind, two kinds in one value, and something that is not an object.
    for (const char* bad : {R"({"integerValue":"12x"})", R"({"integerValue":"99999999999999999999"})", R"({"stringValue":3})",
                            R"({"what":1})", R"({"booleanValue":true,"stringValue":"two kinds"})", "[]"})
        EXPECT_FALSE(platform::from_firestore_value(Json::parse(bad))) << bad;

    // A field that cannot be read is left out; the rest of the document stays.
    Json fields = platform::from_firestore_fields(Json::parse(R"({"a":{"integerValue":"x"},"b":{"integerValue":"2"}})"));
    EXPECT_EQ(fields, (Json{{"b", 2}}));
    // A peer's nesting is not followed without end.
    Json deep = Json::parse(R"({"nullValue":null})");
    // Each round adds two levels, a list and a map inside it, so 100 rounds nest 200 levels deep.
    for (int i = 0; i < 100; ++i) deep = Json{{"arrayValue", {{"values", Json::array({Json{{"mapValue", {{"fields", {{"x", deep}}}}}}})}}}};
    auto read = platform::from_firestore_value(deep);
    int depth = 0;
    // Goes down through the first element of each level and stops at a scalar or an empty
    // container. A value refused as a whole leaves depth at 0, so refusing and cutting off both
    // satisfy the limit.
    for (const Json* j = read ? &*read : nullptr; j && !j->empty() && (j->is_array() || j->is_object()); ++depth)
        j = j->is_array() ? &j->front() : &j->begin().value();
    EXPECT_LT(depth, 70) << "deeper than any document of ours: cut off";
}

namespace {

// What an answer meant before the one-pass reader: the parsed tree, then its fields decoded.
std::optional<platform::StoredDocument> document_from_tree(const Json& doc) {
    if (!doc.is_object()) return std::nullopt;
    auto name = doc.find("name");
    if (name == doc.end() || !name->is_string()) return std::nullopt;
    const std::string full = name->get<std::string>();
    platform::StoredDocument d;
    // "x/u2" gives "u2", and "a/b/" gives an empty id, which is refused below. Without a slash
    // rfind returns npos, and adding 1 wraps to 0, so the whole name is the id.
    d.id = full.substr(full.rfind('/') + 1);
    if (d.id.empty()) return std::nullopt;
    if (auto f = doc.find("fields"); f != doc.end()) d.fields = platform::from_firestore_fields(*f);
    return d;
}

// Only a body that does not parse or is not an array counts as no answer. Entries without a usable
// document are skipped one by one, so an array of nothing else gives an empty list.
std::optional<std::vector<platform::StoredDocument>> query_from_tree(const std::string& body) {
    auto j = platform::parse_json(body);
    if (!j || !j->is_array()) return std::nullopt;
    std::vector<platform::StoredDocument> docs;
    for (const auto& entry : *j) {
        if (!entry.is_object() || !entry.contains("document")) continue;
        if (auto d = document_from_tree(entry["document"])) docs.push_back(std::move(*d));
    }
    return docs;
}

std::string shown(const std::optional<std::vector<platform::StoredDocument>>& docs) {
    if (!docs) return "(no answer)";
    Json out = Json::array();
    for (const auto& d : *docs) out.push_back({d.id, d.fields});
    return out.dump();
}

}  // namespace

TEST(FirestoreAnswers, TheOnePassReaderKeepsAndDropsWhatTheTreeDecodeDoes) {
    // 40 rounds of a list and a map make 80 levels, more than the 70 that the depth test above
    // tolerates, so both ways of reading must agree on what becomes of a value that is too deep.
    const std::string deep = [] {
        std::string v = R"({"nullValue":null})";
        for (int i = 0; i < 40; ++i) v = R"({"arrayValue":{"values":[{"mapValue":{"fields":{"x":)" + v + "}}}]}}";
        return v;
    }();
    // One field for each odd form, good and bad mixed, so that a bad one which disturbs its
    // neighbours is noticed. Which of them survive is not written here; the tree decode decides
    // it.
    const std::string fields =
        R"({"s":{"stringValue":"’s \"q\""},"i":{"integerValue":"-9223372036854775808"},"n":{"integerValue":42},)"
        R"("big":{"integerValue":18446744073709551615},"bad":{"integerValue":"12x"},"f":{"integerValue":1.5},)"
        R"("d":{"doubleValue":2},"inf":{"doubleValue":"-Infinity"},"dtext":{"doubleValue":"2"},"b":{"booleanValue":true},)"
        R"("bs":{"booleanValue":"yes"},"z":{"nullValue":{"odd":[1]}},"two":{"booleanValue":true,"stringValue":"x"},)"
        R"("none":{},"what":{"whatValue":1},"scalar":5,"list":[1],"t":{"timestampValue":"2026-12-30T01:53:23Z"},)"
        R"("g":{"geoPointValue":{"latitude":1.5,"longitude":"east","other":{"a":1}}},"gbad":{"geoPointValue":3},)"
        R"("a":{"arrayValue":{"values":[{"stringValue":"a"},{"integerValue":"1"}],"extra":{"x":[]}}},"a0":{"arrayValue":{}},)"
        R"("abad":{"arrayValue":{"values":[{"stringValue":"a"},7]}},"anot":{"arrayValue":{"values":{}}},)"
        R"("m":{"mapValue":{"fields":{"k":{"booleanValue":false},"j":{"integerValue":"x"}}}},"m0":{"mapValue":{}},)"
        R"("mnot":{"mapValue":{"fields":[]}},"deep":)" +
        deep + "}";
    // Covers empty results, entries of the wrong type between good ones, "fields" before "name",
    // bodies that are not arrays, and text that is not JSON.
    const std::string cases[] = {
        "[]",
        R"([{"readTime":"2026-12-30T01:00:00Z"}])",
        R"([{"document":{"name":"projects/p/databases/(default)/documents/leaderboard/u1","fields":)" + fields +
            R"(,"createTime":"t","updateTime":"t"},"readTime":"t"}, 7, [1,2], {"document":3},)"
            R"({"document":{"name":"a/b/"}}, {"document":{"name":5,"fields":{}}}, {"document":{"fields":{}}},)"
            R"({"document":{"name":"x/u2"}}, {"document":{"name":"x/u3","fields":"odd"}},)"
            R"({"readTime":"t","document":{"fields":{"v":{"integerValue":"3"}},"name":"x/u4"}}])",
        R"({"document":{}})",
        R"("text")",
        "[{]",
        "",
    };
    for (const auto& body : cases) EXPECT_EQ(shown(platform::read_query_answer(body)), shown(query_from_tree(body))) << body;

    // One document, as a GET or a write answers.
    const std::string doc = R"({"name":"x/u1","fields":)" + fields + "}";
    auto one = platform::read_document_answer(doc);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->id, "u1");
    EXPECT_EQ(one->fields.dump(), document_from_tree(Json::parse(doc))->fields.dump());
    // A single document is refused for a missing name, an empty id after the slash, or a second
    // value after the first.
    for (const char* bad : {"[]", R"({"fields":{}})", R"({"name":"x/"})", "{", R"({"name":"x/a"} {"name":"x/b"})"})
        EXPECT_FALSE(platform::read_document_answer(bad)) << bad;
}

TEST(FirestoreAnswers, AHostileOrMalformedAnswerMeansWhatTheJsonLibraryMakesOfIt) {
    // Each inside a valid answer around it: the reader's own tokenizer must refuse what the library
    // refuses and read the rest as the library's tree reads it.
    auto in_doc = [](const std::string& value) {
        // The sound field w follows the value under test, so a reader that misjudges where v ends
        // loses or changes w. Broken grammar must sink the whole answer, while a well-formed value
        // of the wrong kind costs only v.
        return R"([{"document":{"name":"x/u1","fields":{"v":)" + value + R"(,"w":{"integerValue":"1"}}}}])";
    };
    // Used both unclosed and closed by as many brackets, to tell the refusal of broken text from
    // the skipping of deep but valid text.
    const std::string nested(20000, '[');
    const std::string cases[] = {
        // texts: control characters, escapes, surrogates, UTF-8
        in_doc("{\"stringValue\":\"a\x01b\"}"), in_doc(R"({"stringValue":"\x"})"), in_doc(R"({"stringValue":"\u12"})"),
        in_doc(R"({"stringValue":"\uD800"})"), in_doc(R"({"stringValue":"\uDC00x"})"), in_doc(R"({"stringValue":"\uD800\u0041"})"),
        in_doc(R"({"stringValue":"\ud83d\ude00 \u00e9 \/ \b\f\n\r\t \u0000"})"), in_doc("{\"stringValue\":\"\xC0\x80\"}"),
        in_doc("{\"stringValue\":\"\xED\xA0\x80\"}"), in_doc("{\"stringValue\":\"\xF4\x90\x80\x80\"}"),
        in_doc("{\"stringValue\":\"\xE2\x82\"}"), in_doc("{\"stringValue\":\"\x80\"}"),
        in_doc("{\"stringValue\":\"\xE2\x82\xAC \xF0\x9F\x98\x80 \xED\x9F\xBF\"}"),
        // numbers
        in_doc(R"({"integerValue":01})"), in_doc(R"({"integerValue":-})"), in_doc(R"({"doubleValue":1.})"),
        in_doc(R"({"doubleValue":.5})"), in_doc(R"({"doubleValue":1e})"), in_doc(R"({"doubleValue":+1})"),
        in_doc(R"({"doubleValue":1e400})"), in_doc(R"({"nullValue":-1e400})"), in_doc(R"({"doubleValue":)" + std::string(400, '9') + "}"),
        in_doc(R"({"integerValue":-0})"), in_doc(R"({"integerValue":9223372036854775808})"),
        in_doc(R"({"integerValue":-9223372036854775809})"), in_doc(R"({"integerValue":"+5"})"), in_doc(R"({"integerValue":" 5"})"),
        in_doc(R"({"doubleValue":-2.5E-3})"), in_doc(R"({"doubleValue":18446744073709551616})"),
        in_doc(R"({"geoPointValue":{"latitude":-3,"latitude":"n","longitude":1e2}})"),
        // grammar
        in_doc("[1,]"), in_doc(R"({"a":1,})"), in_doc(R"({"a" 1})"), in_doc("[1 2]"), in_doc(R"({"a"})"), in_doc("tru"),
        in_doc("NaN"), in_doc("nul"), in_doc("{\"nullValue\":[" + nested + "}"), "[] x", "[][]", "", "  \n", "[] // note", "[", "[{]",
        "\xEF\xBB\xBF[]", "\xEF[]", std::string("[]\0", 3), std::string("[] \0x", 5), std::string("[\0]", 3), "[" + nested + std::string(20000, ']') + "]",
        R"([{"readTime":)" + nested + std::string(20000, ']') + R"(,"document":{"name":"x/deep"}}])",
        // a member given twice: the last counts
        R"([{"document":{"name":"x/first","name":"x/second","fields":{"a":{"integerValue":"1"}},)"
        R"("fields":{"b":{"integerValue":"2"},"b":{"integerValue":"zz"},"c":{"stringValue":"x","stringValue":"y"},)"
        R"("d":{"stringValue":"x","integerValue":"1"},"e":{"integerValue":"zz"},"e":{"integerValue":"3"},)"
        R"("l":{"arrayValue":{"values":[{"nullValue":null}],"values":7}},"m":{"mapValue":{"fields":[],"fields":{"k":{"booleanValue":true}}}}}}}])",
        R"([{"document":{"name":"x/ok"},"document":5}, {"document":5,"document":{"name":"x/later"}}, {"document":{"name":"x/n","name":5}}])",
        // escaped keys
        R"([{"document":{"n\u0061me":"x/esc","fields":{"p\u006cayer":{"string\u0056alue":"a"},"\u00e9":{"booleanValue":false}}}}])",
        R"([{"document":{"name":"x/e","fields":{"k":{"mapValue":{"fields":{"\u0041":{"integerValue":"1"}}}},"\u0042":{"nullValue":null}}}}])",
    };
    // In the body with members given twice, the tree keeps the last of each: the id is "second", a
    // is gone with the first "fields", b is dropped because its last value "zz" is no number, and
    // e reads as 3.
    for (const auto& body : cases) EXPECT_EQ(shown(platform::read_query_answer(body)), shown(query_from_tree(body))) << body;
    // An answer nested past any stack, never closed: refused, not followed.
    EXPECT_FALSE(platform::read_query_answer(R"([{"readTime":)" + std::string(2000000, '[')));
    EXPECT_FALSE(platform::read_document_answer(R"({"name":"x/a","fields":{"v":{"nullValue":)" + std::string(2000000, '{')));
}

TEST(FirestoreAnswers, WhatTheClientWritesReadsBackTheSame) {
    // Random documents of the game's kinds of values, written as the client writes them.
    std::mt19937 gen(11);
    auto range = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); };
    // A lambda cannot call itself by name, so it is handed to itself as self. The return type has
    // to be spelled out for that recursion and because the branches return different types.
    auto value = [&](auto&& self, int depth) -> Json {
        // Cases 0 to 5 are scalars, 6 is a list and 7 a map. From depth 2 on only scalars are
        // drawn, which ends the recursion.
        switch (range(0, depth < 2 ? 7 : 5)) {
            case 0: return nullptr;
            case 1: return range(0, 1) == 1;
            // At most 1000000 * 9000000000 = 9 * 10^15 in magnitude: far beyond 32 bits, yet well
            // inside int64.
            case 2: return static_cast<int64_t>(range(-1000000, 1000000)) * 9000000000LL;
            // Eighths such as 0.625 are exact in binary, so the comparison needs no tolerance.
            case 3: return range(0, 1000) / 8.0;
            case 4: return std::string(static_cast<size_t>(range(0, 12)), static_cast<char>('a' + range(0, 25)));
            case 5: return "€ \"quoted\"\n";
            case 6: {
                Json list = Json::array();
                for (int i = range(0, 3); i > 0; --i) list.push_back(self(self, 2));  // no list in a list
                return list;
            }
            default: {
                Json map = Json::object();
                // Counting down gives each key once, as in k3, k2, k1. Going one deeper each time
                // allows a map inside a map, but nothing except scalars below that.
                for (int i = range(0, 3); i > 0; --i) map["k" + std::to_string(i)] = self(self, depth + 1);
                return map;
            }
        }
    };
    // The ordered type keeps "name" before "fields" and the fields in the order written; plain
    // Json would sort the keys.
    nlohmann::ordered_json answer = nlohmann::ordered_json::array();
    std::vector<Json> written;
    for (int d = 0; d < 50; ++d) {
        platform::DocumentFields f;
        for (int i = range(0, 12); i > 0; --i) f.emplace_back("field_" + std::to_string(i), value(value, 0));
        written.push_back(Json::object());
        // The expected document is built from the plain values and not from the typed text, so a
        // mistake in writing cannot slip into both sides.
        for (const auto& [k, v] : f) written.back()[k] = v;
        // to_firestore_fields returns text, so it is parsed again here; otherwise the fields would
        // go in as one quoted string.
        answer.push_back({{"document", {{"name", "x/d" + std::to_string(d)}, {"fields", nlohmann::ordered_json::parse(*platform::to_firestore_fields(f))}}}});
    }
    auto read = platform::read_query_answer(answer.dump());
    ASSERT_TRUE(read);
    // Has to stop the test on a mismatch, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(read->size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ((*read)[i].id, "d" + std::to_string(i));
        EXPECT_EQ((*read)[i].fields, written[i]) << i;
    }
}
