#include <platform/FirestoreValues.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

using OJson = nlohmann::ordered_json;

namespace {

std::optional<OJson> encode(const Json& v, bool inside_array) {
    switch (v.type()) {
        case Json::value_t::null:
            return OJson{{"nullValue", nullptr}};
        case Json::value_t::boolean:
            return OJson{{"booleanValue", v.get<bool>()}};
        case Json::value_t::number_integer:
            return OJson{{"integerValue", std::to_string(v.get<int64_t>())}};
        case Json::value_t::number_unsigned: {
            const uint64_t u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
            return OJson{{"integerValue", std::to_string(u)}};
        }
        case Json::value_t::number_float: {
            const double d = v.get<double>();
            if (std::isnan(d)) return OJson{{"doubleValue", "NaN"}};
            if (std::isinf(d)) return OJson{{"doubleValue", d > 0 ? "Infinity" : "-Infinity"}};
            return OJson{{"doubleValue", d}};
        }
        case Json::value_t::string:
            return OJson{{"stringValue", v.get<std::string>()}};
        case Json::value_t::array: {
            if (inside_array) return std::nullopt;  // Firestore has no list of lists
            OJson values = OJson::array();
            for (const auto& item : v) {
                auto e = encode(item, true);
                if (!e) return std::nullopt;
                values.push_back(std::move(*e));
            }
            if (values.empty()) return OJson{{"arrayValue", OJson::object()}};
            return OJson{{"arrayValue", {{"values", std::move(values)}}}};
        }
        case Json::value_t::object: {
            OJson fields = OJson::object();
            for (const auto& [k, item] : v.items()) {
                auto e = encode(item, false);
                if (!e) return std::nullopt;
                fields[k] = std::move(*e);
            }
            if (fields.empty()) return OJson{{"mapValue", OJson::object()}};
            return OJson{{"mapValue", {{"fields", std::move(fields)}}}};
        }
        default:
            return std::nullopt;  // binary and discarded values never come from the game
    }
}

std::optional<int64_t> parse_int64(const std::string& text) {
    int64_t n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

// Answers come from a peer: nesting deeper than any document of ours is refused, not followed.
constexpr int MAX_DEPTH = 32;

// Decoding takes the answer's values apart (moves its texts out): answers are read once.
std::optional<Json> decode(Json& v, int depth);

Json decode_fields(Json& fields, int depth) {
    Json out = Json::object();
    if (!fields.is_object()) return out;
    for (auto& [name, value] : fields.items()) {
        if (auto d = decode(value, depth)) out[name] = std::move(*d);
    }
    return out;
}

}  // namespace

std::optional<OJson> to_firestore_value(const Json& value) { return encode(value, false); }

std::optional<OJson> to_firestore_fields(const DocumentFields& fields) {
    OJson out = OJson::object();
    for (const auto& [name, value] : fields) {
        auto e = encode(value, false);
        if (!e) return std::nullopt;
        out[name] = std::move(*e);
    }
    return out;
}

std::optional<Json> from_firestore_value(const Json& v) {
    Json copy = v;
    return decode(copy, 0);
}

Json from_firestore_fields(const Json& fields) {
    Json copy = fields;
    return decode_fields(copy, 0);
}

Json from_firestore_fields(Json&& fields) { return decode_fields(fields, 0); }

namespace {

std::optional<Json> decode(Json& v, int depth) {
    if (depth > MAX_DEPTH || !v.is_object() || v.size() != 1) return std::nullopt;
    const auto member = v.begin();
    const std::string& kind = member.key();
    Json& x = member.value();
    if (kind == "nullValue") return Json(nullptr);
    if (kind == "booleanValue" && x.is_boolean()) return x;
    if (kind == "stringValue" && x.is_string()) return std::move(x);
    if (kind == "integerValue") {
        // Decimal text on the wire; some servers send a bare number, which is taken when it is whole.
        if (x.is_string()) {
            if (auto n = parse_int64(x.get<std::string>())) return Json(*n);
            return std::nullopt;
        }
        if (x.is_number_unsigned() && x.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;  // beyond int64: no whole number of ours
        if (x.is_number_integer()) return Json(x.get<int64_t>());
        return std::nullopt;
    }
    if (kind == "doubleValue") {
        if (x.is_number()) return Json(x.get<double>());
        if (x.is_string()) {
            const std::string s = x.get<std::string>();
            if (s == "NaN") return Json(std::numeric_limits<double>::quiet_NaN());
            if (s == "Infinity") return Json(std::numeric_limits<double>::infinity());
            if (s == "-Infinity") return Json(-std::numeric_limits<double>::infinity());
        }
        return std::nullopt;
    }
    if ((kind == "timestampValue" || kind == "bytesValue" || kind == "referenceValue") && x.is_string()) return std::move(x);
    if (kind == "geoPointValue" && x.is_object()) {
        Json point = Json::object();
        for (const char* member : {"latitude", "longitude"}) {
            auto it = x.find(member);
            point[member] = it != x.end() && it->is_number() ? it->get<double>() : 0.0;
        }
        return point;
    }
    if (kind == "arrayValue" && x.is_object()) {
        Json list = Json::array();
        if (auto it = x.find("values"); it != x.end()) {
            if (!it->is_array()) return std::nullopt;
            for (auto& item : *it) {
                auto d = decode(item, depth + 1);
                if (!d) return std::nullopt;
                list.push_back(std::move(*d));
            }
        }
        return list;
    }
    if (kind == "mapValue" && x.is_object()) {
        auto it = x.find("fields");
        if (it == x.end()) return Json::object();
        if (!it->is_object()) return std::nullopt;
        return decode_fields(*it, depth + 1);
    }
    return std::nullopt;
}

}  // namespace

}  // namespace platform
