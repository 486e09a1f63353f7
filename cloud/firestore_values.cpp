/*
 * Checks and rewrites Firestore document data held as JSON, where each value is an object naming
 * its own kind. canonical_fields starts a mutual recursion between canonical_map and
 * canonical_value, which builds a fresh, normalised copy or stops at the first error with a
 * message. parse_field_path turns mask text into the segment lists that apply_update_mask takes;
 * that merge reads the body with find_path, edits a copy of the old fields through parent_fields
 * and ends with tidy_maps. The functions share no state.
 */
#include "cloud/firestore_values.h"

#include <charconv>
#include <cmath>

#include "cloud/crypto.h"

namespace velquor::cloud {

using json = nlohmann::ordered_json;

namespace {

constexpr int MAX_DEPTH = 20;  // Firestore's limit for nested maps and arrays
constexpr size_t MAX_NAME_BYTES = 1500;

bool valid_field_name(const std::string& name) {
    if (name.empty() || name.size() > MAX_NAME_BYTES) return false;
    // Names of the form __x__ are reserved by Firestore.
    if (name.size() >= 4 && name.starts_with("__") && name.ends_with("__")) return false;
    return true;
}

// Checks the shape only: digits and separators must stand in their places, but no month, hour or
// offset is tested for range. The minimum of 20 is 19 characters of date and time plus a Z, and it
// also keeps the fixed indexes up to s[16] inside the string.
bool looks_like_timestamp(const std::string& s) {
    // 2026-01-02T03:04:05[.fraction](Z|+hh:mm|-hh:mm)
    if (s.size() < 20 || s.size() > 40) return false;
    auto digits = [&](size_t from, size_t n) {
        for (size_t i = from; i < from + n; ++i)
            if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        return true;
    };
    if (!digits(0, 4) || s[4] != '-' || !digits(5, 2) || s[7] != '-' || !digits(8, 2) || s[10] != 'T' || !digits(11, 2) || s[13] != ':' ||
        !digits(14, 2) || s[16] != ':' || !digits(17, 2))
        return false;
    size_t i = 19;
    if (i < s.size() && s[i] == '.') {
        size_t start = ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        if (i == start || i - start > 9) return false;
    }
    if (i < s.size() && s[i] == 'Z') return i + 1 == s.size();
    return i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && digits(i + 1, 2) && s[i + 3] == ':' && digits(i + 4, 2);
}

bool canonical_value(const json& in, json& out, std::string& error, int depth, bool in_array);

bool canonical_map(const json& fields, json& out, std::string& error, int depth) {
    if (!fields.is_object()) {
        error = "fields must be an object";
        return false;
    }
    // out is emptied before fields is read, so the two must be different objects. On failure out
    // may hold the fields accepted so far and must not be used.
    out = json::object();
    for (const auto& [name, value] : fields.items()) {
        if (!valid_field_name(name)) {
            error = "Invalid field name: \"" + name.substr(0, 64) + "\"";
            return false;
        }
        json v;
        // A named field is never directly inside an array, hence false: an array within a map
        // within an array is accepted.
        if (!canonical_value(value, v, error, depth, false)) return false;
        out[name] = std::move(v);
    }
    return true;
}

// depth is 1 for a top-level field and grows by one for each map or array entered, so a value at
// depth 20 passes and anything inside it fails.
bool canonical_value(const json& in, json& out, std::string& error, int depth, bool in_array) {
    if (depth > MAX_DEPTH) {
        error = "Value is nested too deeply";
        return false;
    }
    if (!in.is_object() || in.size() != 1) {
        error = "A Value must have exactly one of its kinds set";
        return false;
    }
    auto first = in.begin();
    const std::string& kind = first.key();
    const json& v = first.value();
    if (kind == "nullValue") {
        if (!v.is_null() && v != "NULL_VALUE") return error = "Invalid nullValue", false;
        out = {{"nullValue", nullptr}};
    } else if (kind == "booleanValue") {
        if (!v.is_boolean()) return error = "Invalid booleanValue", false;
        out = {{"booleanValue", v}};
    } else if (kind == "integerValue") {
        int64_t n = 0;
        if (v.is_number_integer()) {
            n = v.get<int64_t>();
            // get<int64_t>() would turn 9223372036854775808 into a negative number, so the
            // unsigned reading is compared before n is used.
            if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) return error = "Invalid integerValue", false;
        } else if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
            if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return error = "Invalid integerValue", false;
        } else {
            return error = "Invalid integerValue", false;
        }
        // The output is a string whatever came in, so 7, "7" and "007" all become "7", and large
        // values survive readers that hold numbers as doubles.
        out = {{"integerValue", std::to_string(n)}};
    } else if (kind == "doubleValue") {
        if (v.is_number()) {
            out = {{"doubleValue", v.get<double>()}};
        } else if (v == "NaN" || v == "Infinity" || v == "-Infinity") {
            out = {{"doubleValue", v}};
        } else {
            return error = "Invalid doubleValue", false;
        }
    } else if (kind == "timestampValue") {
        if (!v.is_string() || !looks_like_timestamp(v.get<std::string>())) return error = "Invalid timestampValue", false;
        out = {{"timestampValue", v}};
    } else if (kind == "stringValue") {
        if (!v.is_string()) return error = "Invalid stringValue", false;
        out = {{"stringValue", v}};
    } else if (kind == "bytesValue") {
        if (!v.is_string() || !base64_decode(v.get<std::string>())) return error = "Invalid bytesValue", false;
        out = {{"bytesValue", v}};
    } else if (kind == "referenceValue") {
        if (!v.is_string() || !v.get<std::string>().starts_with("projects/")) return error = "Invalid referenceValue", false;
        out = {{"referenceValue", v}};
    } else if (kind == "geoPointValue") {
        if (!v.is_object()) return error = "Invalid geoPointValue", false;
        // A coordinate left out counts as 0, so {} becomes latitude 0, longitude 0.
        double lat = 0, lng = 0;
        for (const auto& [k, x] : v.items()) {
            if (!x.is_number()) return error = "Invalid geoPointValue", false;
            if (k == "latitude")
                lat = x.get<double>();
            else if (k == "longitude")
                lng = x.get<double>();
            else
                return error = "Invalid geoPointValue", false;
        }
        // Written as a negated <= so that NaN, which fails the comparison, is refused too.
        if (!(std::fabs(lat) <= 90) || !(std::fabs(lng) <= 180)) return error = "Invalid geoPointValue", false;
        out = {{"geoPointValue", {{"latitude", lat}, {"longitude", lng}}}};
    } else if (kind == "arrayValue") {
        if (in_array) return error = "Cannot have an array directly inside an array", false;
        // Either {} or a lone values array is accepted. These tests also guard the const
        // operator[], which must not be given an absent key.
        if (!v.is_object() || v.size() > 1 || (v.size() == 1 && (!v.contains("values") || !v["values"].is_array())))
            return error = "Invalid arrayValue", false;
        json values = json::array();
        if (v.contains("values"))
            for (const auto& element : v["values"]) {
                json e;
                if (!canonical_value(element, e, error, depth + 1, true)) return false;
                values.push_back(std::move(e));
            }
        // An empty list loses its values key, so {} and {"values": []} come out the same.
        out = values.empty() ? json{{"arrayValue", json::object()}} : json{{"arrayValue", {{"values", std::move(values)}}}};
    } else if (kind == "mapValue") {
        if (!v.is_object() || v.size() > 1 || (v.size() == 1 && !v.contains("fields"))) return error = "Invalid mapValue", false;
        json fields = json::object();
        if (v.contains("fields") && !canonical_map(v["fields"], fields, error, depth + 1)) return false;
        out = fields.empty() ? json{{"mapValue", json::object()}} : json{{"mapValue", {{"fields", std::move(fields)}}}};
    } else {
        error = "Unknown Value kind \"" + kind.substr(0, 32) + "\"";
        return false;
    }
    return true;
}

// The map of fields that holds the last segment of a path, created on the way when `create` is set.
json* parent_fields(json& root, const std::vector<std::string>& path, bool create) {
    json* fields = &root;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        auto it = fields->find(path[i]);
        bool is_map = it != fields->end() && it->contains("mapValue");
        // With create set, a value of another kind in the way is replaced by an empty map: for
        // path a.b, a string in a is lost. Without create the walk gives up, as there is nothing
        // to delete.
        if (!is_map) {
            if (!create) return nullptr;
            (*fields)[path[i]] = {{"mapValue", {{"fields", json::object()}}}};
            // ordered_json keeps its members in a vector, so the insertion may move them and the
            // old iterator can't be reused.
            it = fields->find(path[i]);
        }
        auto& map = (*it)["mapValue"];
        // This can add an empty fields member even when create is off; tidy_maps takes it away
        // again.
        if (!map.contains("fields")) map["fields"] = json::object();
        fields = &map["fields"];
    }
    return fields;
}

// Returns a pointer into root, to be used before root changes, or null when a step is missing or
// isn't a map. An empty path gives null as well.
const json* find_path(const json& root, const std::vector<std::string>& path) {
    const json* fields = &root;
    for (size_t i = 0; i < path.size(); ++i) {
        auto it = fields->find(path[i]);
        if (it == fields->end()) return nullptr;
        if (i + 1 == path.size()) return &*it;
        auto m = it->find("mapValue");
        if (m == it->end() || !m->contains("fields")) return nullptr;
        fields = &(*m)["fields"];
    }
    return nullptr;
}

// Empty maps left behind by deletions are written as {} like any other empty map.
void tidy_maps(json& fields) {
    for (auto& [name, value] : fields.items()) {
        auto m = value.find("mapValue");
        if (m == value.end() || !m->contains("fields")) continue;
        // Children come first, but an emptied child stays in its parent as an empty map, so
        // deleting a.b.c can leave a holding an empty b.
        tidy_maps((*m)["fields"]);
        if ((*m)["fields"].empty()) m->erase("fields");
    }
}

}  // namespace

bool canonical_fields(const json& fields, json& out, std::string& error) { return canonical_map(fields, out, error, 1); }

// Backticks allow names that a bare segment can't spell: a.`b.c` gives the two segments a and b.c,
// while a..b, 1a and a trailing dot give nullopt. A returned list is never empty.
std::optional<std::vector<std::string>> parse_field_path(std::string_view path) {
    std::vector<std::string> segments;
    size_t i = 0;
    if (path.empty()) return std::nullopt;
    while (i <= path.size()) {
        std::string seg;
        if (i < path.size() && path[i] == '`') {
            ++i;
            bool closed = false;
            while (i < path.size()) {
                char c = path[i++];
                if (c == '\\' && i < path.size()) {
                    seg.push_back(path[i++]);
                } else if (c == '`') {
                    closed = true;
                    break;
                } else {
                    seg.push_back(c);
                }
            }
            if (!closed || seg.empty()) return std::nullopt;
        } else {
            size_t start = i;
            while (i < path.size() && path[i] != '.') ++i;
            seg = std::string(path.substr(start, i - start));
            if (seg.empty() || std::isdigit(static_cast<unsigned char>(seg[0]))) return std::nullopt;
            for (char c : seg)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return std::nullopt;
        }
        segments.push_back(std::move(seg));
        if (i == path.size()) break;
        if (path[i] != '.') return std::nullopt;
        ++i;
        if (i == path.size()) return std::nullopt;
    }
    return segments;
}

// Each path either sets or deletes: if body has it, that value replaces the old one; if not, the
// field is erased. Fields no path touches are carried over. With before {a, b}, body {a} and mask
// a, b, the result has the new a and no b. No path may be empty, since path.back() is read.
json apply_update_mask(const json& before, const json& body, const std::vector<std::vector<std::string>>& paths) {
    json result = before.is_object() ? before : json::object();
    for (const auto& path : paths) {
        const json* value = find_path(body, path);
        if (value) {
            (*parent_fields(result, path, true))[path.back()] = *value;
        } else if (json* parent = parent_fields(result, path, false)) {
            parent->erase(path.back());
        }
    }
    tidy_maps(result);
    return result;
}

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // The mask keeps the payload bits of the lead byte: n = 2 gives 0xff >> 3 = 0x1f. For C3
        // A9 that leaves 3, and (3 << 6) | 0x29 is U+00E9.
        uint32_t cp = n == 1 ? c : c & (0xff >> (n + 1));
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        // Refuses overlong forms (C0 AF would be a second spelling of a slash), values past
        // U+10FFFF, surrogates and NUL.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff) || cp == 0)
            return false;
        i += n;
    }
    return true;
}

bool valid_document_id(std::string_view id) {
    if (!valid_utf8(id)) return false;
    if (id.empty() || id.size() > MAX_NAME_BYTES || id == "." || id == "..") return false;
    if (id.find('/') != std::string_view::npos) return false;
    // From four bytes on the two pairs can't overlap, so ____ is refused while __ and ___ pass.
    if (id.size() >= 4 && id.starts_with("__") && id.ends_with("__")) return false;
    return true;
}

}  // namespace velquor::cloud
