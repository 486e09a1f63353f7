// Field paths and update masks, whose corner cases are easier to see in a table than over HTTP.
#include <gtest/gtest.h>

#include "cloud/auth/Crypto.h"
#include "cloud/documents/FirestoreValues.h"

namespace velquor::cloud {
namespace {

using json = nlohmann::ordered_json;

TEST(CloudValues, FieldPathsParseAsFirestoreWritesThem) {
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
    auto after = apply_update_mask(before, body, {{"new"}, {"gone"}, {"map", "in"}, {"map", "out"}, {"deep", "x"}});
    json expected = {{"keep", {{"integerValue", "1"}}},
                     {"map", {{"mapValue", {{"fields", {{"in", {{"integerValue", "30"}}}}}}}}},
                     {"new", {{"stringValue", "n"}}}};
    EXPECT_EQ(after, expected);
    // Deleting the last field of a map leaves an empty map written as {}.
    auto emptied = apply_update_mask(expected, json::object(), {{"map", "in"}});
    EXPECT_EQ(emptied["map"], json({{"mapValue", json::object()}}));
}

// Documents are stored as nlohmann's dump() writes them; the writer's own must give the same bytes.
TEST(CloudValues, StoredTextIsWhatTheLibraryWouldHaveWritten) {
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

// The ID token's own coder against libsodium's, on every length of remainder and every byte value.
TEST(CloudValues, TokensAreCodedInBase64urlAsLibsodiumCodesThem) {
    crypto_init();
    std::string all;
    for (int c = 0; c < 256; ++c) all += char(c);
    for (size_t n = 0; n <= 70; ++n) {
        std::string data = random_bytes(n), out = "prefix.";
        append_base64url(out, data);
        EXPECT_EQ(out, "prefix." + base64url_encode(data)) << n;
        EXPECT_EQ(base64url_decode(out.substr(7)), data) << n;
    }
    std::string out;
    append_base64url(out, all);
    EXPECT_EQ(out, base64url_encode(all));
}

}  // namespace
}  // namespace velquor::cloud
