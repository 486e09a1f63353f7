/*
 * Translates between plain JSON values and Firestore's typed form, where a value is wrapped in an
 * object whose one member names its type. Writing goes through encode, which appends text and
 * calls itself for lists and maps; one value without a stored form fails the whole write. Reading
 * goes through decode and decode_fields, which call each other as maps nest and consume the tree
 * they are given, so the overloads taking a const reference work on a copy.
 */
#include <platform/FirestoreValues.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

// Written straight as text, members in the order given (the game's field order is the wire's), the way
// the JSON library writes a value: no tree of its own is built for a body that is sent once.
bool encode(std::string& out, const Json& v, bool inside_array) {
    // The list [1,"a"] becomes
    // {"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"a"}]}}. After a false return,
    // out may hold half a value, so callers must discard it.
    switch (v.type()) {
        case Json::value_t::null: out += R"({"nullValue":null})"; return true;
        case Json::value_t::boolean: out += v.get<bool>() ? R"({"booleanValue":true})" : R"({"booleanValue":false})"; return true;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: {
            // integerValue is a signed 64-bit number, so anything above 9223372036854775807 is
            // refused. The type test comes first because a negative number read as uint64_t would
            // wrap to a huge one and be refused too.
            if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
            out += R"({"integerValue":")";
            append_json(out, v);
            out += "\"}";
            return true;
        }
        case Json::value_t::number_float: {
            const double d = v.get<double>();
            out += R"({"doubleValue":)";
            // JSON has no literal for these three, so they travel as strings, which decode turns
            // back into doubles.
            if (std::isnan(d)) out += R"("NaN")";
            else if (std::isinf(d)) out += d > 0 ? R"("Infinity")" : R"("-Infinity")";
            else append_json(out, v);
            out += '}';
            return true;
        }
        case Json::value_t::string:
            out += R"({"stringValue":)";
            append_json_string(out, v.get_ref<const std::string&>());
            out += '}';
            return true;
        case Json::value_t::array: {
            // The flag is set only for direct items of a list; a map in between clears it. So
            // [[1]] is refused while [{"a":[1]}] passes.
            if (inside_array) return false;  // Firestore has no list of lists
            if (v.empty()) {
                out += R"({"arrayValue":{}})";
                return true;
            }
            out += R"({"arrayValue":{"values":[)";
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += ',';
                first = false;
                if (!encode(out, item, true)) return false;
            }
            out += "]}}";
            return true;
        }
        case Json::value_t::object: {
            if (v.empty()) {
                out += R"({"mapValue":{}})";
                return true;
            }
            out += R"({"mapValue":{"fields":{)";
            bool first = true;
            for (const auto& [k, item] : v.items()) {
                if (!first) out += ',';
                first = false;
                append_json_string(out, k);
                out += ':';
                if (!encode(out, item, false)) return false;
            }
            out += "}}}";
            return true;
        }
        default:
            return false;  // binary and discarded values never come from the game
    }
}

std::optional<int64_t> parse_int64(const std::string& text) {
    // from_chars stops at the first character it can't use, so the end pointer is compared as
    // well: "12" gives 12, while "12x", an empty text and "9223372036854775808" give nothing.
    int64_t n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

// Answers come from a peer: nesting deeper than any document of ours is refused, not followed.
constexpr int MAX_DEPTH = 32;

// Decoding takes the answer's values apart (moves its texts out): answers are read once.
std::optional<Json> decode(Json& v, int depth);

// A field that can't be decoded is left out and the rest are kept: with a as integerValue "1" and
// b as integerValue "x", the result is {"a":1}.
Json decode_fields(Json& fields, int depth) {
    Json out = Json::object();
    if (!fields.is_object()) return out;
    for (auto& [name, value] : fields.items()) {
        if (auto d = decode(value, depth)) out[name] = std::move(*d);
    }
    return out;
}

}  // namespace

std::optional<std::string> to_firestore_value(const Json& value) {
    std::string out;
    if (!encode(out, value, false)) return std::nullopt;
    return out;
}

std::optional<std::string> to_firestore_fields(const DocumentFields& fields) {
    // A name given twice keeps its first place and its last value, as a map of the fields would.
    std::vector<std::pair<std::string_view, std::string>> members;
    members.reserve(fields.size());
    for (const auto& field : fields) {
        // This must stay a reference: members keeps views of the names, which point into fields
        // and would dangle if taken from a local copy.
        const std::string& name = field.first;
        std::string typed;
        if (!encode(typed, field.second, false)) return std::nullopt;
        // Fields a=1, b=2, a=3 are written as a=3, b=2. An earlier value that gets replaced must
        // still be encodable, or the write fails.
        auto same = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name; });
        if (same != members.end()) same->second = std::move(typed);
        else members.emplace_back(name, std::move(typed));
    }
    std::string out = "{";
    for (const auto& [name, typed] : members) {
        if (out.size() > 1) out += ',';
        append_json_string(out, name);
        out += ':';
        out += typed;
    }
    out += '}';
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

// Decodes in place without a copy, so the caller's tree is left with its texts moved out.
Json from_firestore_fields(Json&& fields) { return decode_fields(fields, 0); }

namespace {

std::optional<Json> decode(Json& v, int depth) {
    // The outermost value has depth 0 and each list or map adds one, so a value inside 32
    // containers is read and one inside 33 is refused.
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
        // Must precede the next test, since is_number_integer is also true for unsigned numbers
        // and the conversion to int64_t would turn a large one negative.
        if (x.is_number_unsigned() && x.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;  // beyond int64: no whole number of ours
        if (x.is_number_integer()) return Json(x.get<int64_t>());
        return std::nullopt;
    }
    if (kind == "doubleValue") {
        // A whole number is accepted and made floating point, so {"doubleValue":3} is written back
        // as a doubleValue, not an integerValue.
        if (x.is_number()) return Json(x.get<double>());
        if (x.is_string()) {
            const std::string s = x.get<std::string>();
            if (s == "NaN") return Json(std::numeric_limits<double>::quiet_NaN());
            if (s == "Infinity") return Json(std::numeric_limits<double>::infinity());
            if (s == "-Infinity") return Json(-std::numeric_limits<double>::infinity());
        }
        return std::nullopt;
    }
    // The type name is lost here: all three become plain text, which encode would write back as a
    // stringValue.
    if ((kind == "timestampValue" || kind == "bytesValue" || kind == "referenceValue") && x.is_string()) return std::move(x);
    if (kind == "geoPointValue" && x.is_object()) {
        Json point = Json::object();
        for (const char* member : {"latitude", "longitude"}) {
            auto it = x.find(member);
            // A coordinate that is absent or not a number counts as 0.0.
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
                // Unlike a map's field, a bad item fails the whole list, as skipping it would
                // shift the positions of those after it.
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
    // Reached by unknown type names and by known ones whose content has the wrong JSON type, such
    // as a booleanValue holding text.
    return std::nullopt;
}

}  // namespace

}  // namespace platform
