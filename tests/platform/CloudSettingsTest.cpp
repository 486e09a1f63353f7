#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <platform/CloudEndpoints.h>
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
        s.apply_environment([&](const char* name) { return std::string(name) == "FIREBASE_AUTH_EMULATOR_HOST" ? c.value : nullptr; },
                            &problem);
        EXPECT_EQ(s.auth_url, *c.root ? c.root : "https://accounts.example") << c.value;
        EXPECT_EQ(problem.empty(), *c.root != 0) << c.value;
        EXPECT_TRUE(s.firestore_url.empty());
    }
}

TEST(CloudEndpoints, RootsAreHttpsOrLoopbackHttp) {
    for (const char* ok : {"https://velquor.example", "https://velquor.example/api", "http://127.0.0.1:8080", "http://localhost"})
        EXPECT_TRUE(platform::is_allowed_cloud_root(ok)) << ok;
    for (const char* bad : {"http://velquor.example", "ftp://127.0.0.1", "https://u:p@velquor.example", "https://velquor.example/?a=1",
                            "javascript:alert(1)", "https://"})
        EXPECT_FALSE(platform::is_allowed_cloud_root(bad)) << bad;
}

TEST(FirestoreValues, EveryPlainValueHasOneTypedFormAndComesBackUnchanged) {
    struct Case {
        Json plain;
        const char* typed;
    };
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
        EXPECT_EQ(typed->dump(), c.typed);
        auto back = platform::from_firestore_value(Json::parse(c.typed));
        ASSERT_TRUE(back) << c.typed;
        EXPECT_EQ(*back, c.plain) << c.typed;
    }
}

TEST(FirestoreValues, ValuesWithoutAFormAreRefusedAndOddAnswersAreRead) {
    EXPECT_FALSE(platform::to_firestore_value(Json::array({Json::array({1})})));  // no list in a list
    EXPECT_FALSE(platform::to_firestore_value(Json(uint64_t{1} << 63)));
    EXPECT_EQ(platform::to_firestore_value(std::numeric_limits<double>::infinity())->dump(), R"({"doubleValue":"Infinity"})");

    EXPECT_TRUE(std::isnan(platform::from_firestore_value(Json::parse(R"({"doubleValue":"NaN"})"))->get<double>()));
    EXPECT_EQ(*platform::from_firestore_value(Json::parse(R"({"doubleValue":1})")), 1.0);
    EXPECT_EQ(*platform::from_firestore_value(Json::parse(R"({"timestampValue":"2026-12-30T01:53:23Z"})")), "2026-12-30T01:53:23Z");
    EXPECT_EQ(*platform::from_firestore_value(Json::parse(R"({"geoPointValue":{"latitude":1.5}})")),
              (Json{{"latitude", 1.5}, {"longitude", 0.0}}));
    for (const char* bad : {R"({"integerValue":"12x"})", R"({"integerValue":"99999999999999999999"})", R"({"stringValue":3})",
                            R"({"what":1})", R"({"booleanValue":true,"stringValue":"two kinds"})", "[]"})
        EXPECT_FALSE(platform::from_firestore_value(Json::parse(bad))) << bad;

    // A field that cannot be read is left out; the rest of the document stays.
    Json fields = platform::from_firestore_fields(Json::parse(R"({"a":{"integerValue":"x"},"b":{"integerValue":"2"}})"));
    EXPECT_EQ(fields, (Json{{"b", 2}}));
    // A peer's nesting is not followed without end.
    Json deep = Json::parse(R"({"nullValue":null})");
    for (int i = 0; i < 100; ++i) deep = Json{{"arrayValue", {{"values", Json::array({Json{{"mapValue", {{"fields", {{"x", deep}}}}}}})}}}};
    auto read = platform::from_firestore_value(deep);
    int depth = 0;
    for (const Json* j = read ? &*read : nullptr; j && !j->empty() && (j->is_array() || j->is_object()); ++depth)
        j = j->is_array() ? &j->front() : &j->begin().value();
    EXPECT_LT(depth, 70) << "deeper than any document of ours: cut off";
}
