/*
 * Checks Firestore Values and brings them into one canonical form, then merges, measures, orders,
 * writes and reads back fields that are in that form. The canonical_fields functions are the entry
 * for client input: they walk maps and values recursively and stop at the first error, with its
 * text in `error`. The later steps lean on what that walk settled: value_size and order_key read
 * strings and numbers without checking their types again. An update mask is first split into
 * segments by parse_field_path, then applied level by level by apply_update_mask. The functions
 * share no mutable state, so they can run on several threads as long as the arguments are not
 * shared.
 */
#include "cloud/documents/FirestoreValues.h"

#include <charconv>
#include <unordered_map>
#include <unordered_set>
#include <cmath>
#include <stdexcept>

#include "base/CivilDays.h"
#include "cloud/auth/Crypto.h"
#include "cloud/http/JsonBody.h"

namespace velquor::cloud {

using json = nlohmann::ordered_json;

namespace {

// One Budget is passed by reference through the whole walk of a document, so fields in nested maps
// count towards the same limit as top-level ones.
struct Budget {
    size_t fields = 0;
};

// Declared ahead because maps and values recurse into each other: canonical_map calls this for its
// members, and a mapValue calls canonical_map back.
bool canonical_value(json& value, std::string& error, int depth, bool in_array, Budget& budget);

// {kind: value}, built without an initializer list (which copies each element and checks its shape).
json one(const char* kind, json value) {
    json out(json::value_t::object);
    out.get_ref<json::object_t&>().emplace_back(kind, std::move(value));
    return out;
}

// Values are put in canonical form where they lie, in the body just parsed: most are canonical already,
// and a copy would allocate every name and value of every write again.
bool canonical_map(json& fields, std::string& error, int depth, Budget& budget) {
    if (!fields.is_object()) {
        error = "fields must be an object";
        return false;
    }
    // Goes through the underlying object_t to get mutable references, so that canonical_value can
    // rewrite a member where it lies. On failure the members already visited stay rewritten, so
    // the input is not to be used after a false return.
    for (auto& [name, value] : fields.get_ref<json::object_t&>()) {
        if (!valid_field_name(name)) {
            // Cut to 64 bytes so that an oversized name does not come back whole in the error.
            error = "Invalid field name: \"" + name.substr(0, 64) + "\"";
            return false;
        }
        if (++budget.fields > MAX_FIELDS) {
            error = "A document cannot have more than " + std::to_string(MAX_FIELDS) + " fields.";
            return false;
        }
        // Passes `in_array` as false: an array inside a map that is itself inside an array is
        // allowed, only a directly nested one is refused. The depth is unchanged here, as the
        // caller has already added the level.
        if (!canonical_value(value, error, depth, false, budget)) return false;
    }
    return true;
}

bool canonical_value(json& in, std::string& error, int depth, bool in_array, Budget& budget) {
    // Checked before anything else, so it also bounds the recursion, and with it the stack a
    // request can use. Top-level values have depth 1, and each array or map adds one.
    if (depth > MAX_VALUE_DEPTH) {
        error = "Value is nested too deeply";
        return false;
    }
    if (!in.is_object() || in.size() != 1) {
        error = "A Value must have exactly one of its kinds set";
        return false;
    }
    auto first = in.begin();
    // `kind` and `v` refer into `in`. A branch that replaces `in` or `v` has to do so as its last
    // step, since references into the old content dangle afterwards.
    const std::string& kind = first.key();
    json& v = first.value();
    if (kind == "nullValue") {
        // Both JSON null and the enum name "NULL_VALUE" are accepted, and both are kept as null.
        if (!v.is_null() && v != "NULL_VALUE") return error = "Invalid nullValue", false;
        v = nullptr;
    } else if (kind == "booleanValue") {
        if (!v.is_boolean()) return error = "Invalid booleanValue", false;
    } else if (kind == "integerValue") {
        int64_t n = 0;
        if (v.is_number_integer()) {
            n = v.get<int64_t>();
            // is_number_integer is also true for unsigned numbers, and get<int64_t> would wrap
            // those above INT64_MAX to negative ones. 9223372036854775808 is refused here instead
            // of becoming the smallest int64.
            if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) return error = "Invalid integerValue", false;
        } else if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            // from_chars takes no leading blank or plus sign and reports overflow in `ec`.
            // Comparing `end` with the end of the text refuses trailing characters, such as in
            // "12x".
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
            if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return error = "Invalid integerValue", false;
        } else {
            return error = "Invalid integerValue", false;
        }
        // Integers are kept as decimal strings, so 7, "7" and "007" all end as "7" and "-0" as
        // "0". The value is only assigned when its text differs, which spares the usual case an
        // allocation.
        std::string canonical = std::to_string(n);
        if (!v.is_string() || v.get_ref<const std::string&>() != canonical) v = std::move(canonical);
    } else if (kind == "doubleValue") {
        if (v.is_number()) {
            // A whole number such as 3 is turned into a floating-point one, so that it is written
            // as 3.0 and not as an integer. The three non-finite values have no JSON number and
            // stay strings.
            if (!v.is_number_float()) v = v.get<double>();
        } else if (!(v == "NaN" || v == "Infinity" || v == "-Infinity")) {
            return error = "Invalid doubleValue", false;
        }
    } else if (kind == "timestampValue") {
        // The text is only checked and is stored as the client wrote it. Two spellings of one
        // instant therefore remain different texts, and order_key parses them again to compare
        // them.
        if (!v.is_string() || !parse_timestamp_us(v.get_ref<const std::string&>())) return error = "Invalid timestampValue", false;
    } else if (kind == "stringValue") {
        if (!v.is_string()) return error = "Invalid stringValue", false;
        if (v.get_ref<const std::string&>().size() > MAX_VALUE_BYTES) return error = "A string value is longer than 1,048,487 bytes", false;
    } else if (kind == "bytesValue") {
        if (!v.is_string() || !base64_decode(v.get_ref<const std::string&>())) return error = "Invalid bytesValue", false;
        // Judged from the length of the encoded text: every four characters stand for three bytes.
        if (v.get_ref<const std::string&>().size() / 4 * 3 > MAX_VALUE_BYTES)
            return error = "A bytes value is longer than 1,048,487 bytes", false;
    } else if (kind == "referenceValue") {
        if (!v.is_string() || !v.get_ref<const std::string&>().starts_with("projects/")) return error = "Invalid referenceValue", false;
    } else if (kind == "geoPointValue") {
        if (!v.is_object()) return error = "Invalid geoPointValue", false;
        // A coordinate that is left out counts as 0. The point is rebuilt afterwards with latitude
        // first, so the order the client sent has no influence on the stored form.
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
        // Written as negated comparisons because a comparison with NaN is false, so a NaN is
        // refused as well.
        if (!(std::fabs(lat) <= 90) || !(std::fabs(lng) <= 180)) return error = "Invalid geoPointValue", false;
        in = one("geoPointValue", {{"latitude", lat}, {"longitude", lng}});
    } else if (kind == "arrayValue") {
        if (in_array) return error = "Cannot have an array directly inside an array", false;
        // The size test comes first, so v["values"] is only reached when the key exists;
        // operator[] would otherwise add it to the value being checked.
        if (!v.is_object() || v.size() > 1 || (v.size() == 1 && (!v.contains("values") || !v["values"].is_array())))
            return error = "Invalid arrayValue", false;
        if (v.contains("values")) {
            json& values = v["values"];
            for (auto& element : values)
                if (!canonical_value(element, error, depth + 1, true, budget)) return false;
            // An empty list is dropped, so {"values": []} and {} both end as {}. This destroys
            // `values`, which is why it comes after the loop.
            if (values.empty()) v = json::object();
        }
    } else if (kind == "mapValue") {
        if (!v.is_object() || v.size() > 1 || (v.size() == 1 && !v.contains("fields"))) return error = "Invalid mapValue", false;
        if (v.contains("fields")) {
            json& fields = v["fields"];
            if (!canonical_map(fields, error, depth + 1, budget)) return false;
            // The same rule as for arrays: an empty map has no "fields" member. map_value builds
            // the same shape, so merged and freshly checked maps look alike.
            if (fields.empty()) v = json::object();
        }
    } else {
        error = "Unknown Value kind \"" + kind.substr(0, 32) + "\"";
        return false;
    }
    return true;
}

// The fields of a mapValue (empty when the value is not a map).
const json* map_fields(const json* value) {
    // Null is returned for a missing value and another kind, but also for an empty map, which has
    // no "fields" in canonical form. A caller that must tell these apart has to look for
    // "mapValue" itself.
    if (!value || !value->is_object()) return nullptr;
    auto m = value->find("mapValue");
    if (m == value->end() || !m->is_object()) return nullptr;
    auto f = m->find("fields");
    return f == m->end() ? nullptr : &*f;
}

json map_value(json fields) {
    return one("mapValue", fields.empty() ? json::object() : one("fields", std::move(fields)));
}

// The top-level names of a map of fields by position, so that each path is found without a scan.
std::unordered_map<std::string_view, size_t> index_of(const json* fields) {
    // The keys are views into `fields`, so the index may be used only while that object lives and
    // is not changed.
    std::unordered_map<std::string_view, size_t> index;
    if (!fields) return index;
    const auto& members = fields->get_ref<const json::object_t&>();
    index.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) index.emplace((members.begin() + i)->first, i);
    return index;
}

using Paths = std::vector<const std::vector<std::string>*>;

// One level of an update mask: `paths` all have at least `level + 1` segments. Linear in the sizes of
// `before`, `body` and the mask at this level.
json apply_level(const json* before, const json* body, const Paths& paths, size_t level) {
    // What the mask asks of one name at this level: to replace the field as a whole, to go further
    // down, or both. When a mask holds both a and a.b, `whole` wins and the deeper path has no
    // effect.
    struct Target {
        bool whole = false;
        Paths deeper;
    };
    // Remembers the names in the order the mask first gives them, because an unordered_map has no
    // stable order and new fields would otherwise be appended in an arbitrary one.
    std::vector<std::string_view> order;
    std::unordered_map<std::string_view, Target> targets;
    for (const auto* p : paths) {
        std::string_view name = (*p)[level];
        auto [it, fresh] = targets.try_emplace(name);
        if (fresh) order.push_back(name);
        if (p->size() == level + 1)
            it->second.whole = true;
        else
            it->second.deeper.push_back(p);
    }
    auto body_index = index_of(body);
    auto body_value = [&](std::string_view name) -> const json* {
        auto it = body_index.find(name);
        return it == body_index.end() ? nullptr : &(body->get_ref<const json::object_t&>().begin() + it->second)->second;
    };
    // Applies the mask to one field; nothing when the field is to be absent.
    auto masked = [&](std::string_view name, const Target& t, const json* old) -> std::optional<json> {
        const json* given = body_value(name);
        // A field that is in the mask but not in the body is deleted. With the mask a and an empty
        // body, the field a disappears from the result.
        if (t.whole) return given ? std::optional<json>(*given) : std::nullopt;
        // Only the named members of the inner map change. With old m = {x: 1, y: 2}, body m = {x:
        // 5} and path m.x, the result is {x: 5, y: 2}. If the old value is not a map, map_fields
        // gives null and a new map holding x replaces it.
        json inner = apply_level(map_fields(old), map_fields(given), t.deeper, level + 1);
        // A path into a map that neither side has leaves no trace.
        if (inner.empty() && !map_fields(old) && !(old && old->contains("mapValue"))) {
            // Nothing was set below a field that is not a map, so its old value stays. An old map
            // that loses its last member does not come here: it is kept as an empty map.
            if (old) return *old;
            return std::nullopt;
        }
        return map_value(std::move(inner));
    };
    json out = json::object();
    // Appending straight to the member list skips the search for an equal key that inserting by
    // name would do, which would make large maps quadratic. `seen` keeps a name that was found in
    // `before` from being added a second time.
    auto& members = out.get_ref<json::object_t&>();
    std::unordered_set<std::string_view> seen;
    if (before) {
        // Fields of the old document keep their places, and those outside the mask are copied
        // untouched even when the body has other values for them.
        for (const auto& [name, value] : before->get_ref<const json::object_t&>()) {
            auto it = targets.find(name);
            if (it == targets.end()) {
                members.emplace_back(name, value);
                continue;
            }
            seen.insert(it->first);
            if (auto v = masked(name, it->second, &value)) members.emplace_back(name, std::move(*v));
        }
    }
    // What is left are names the old map did not have. They follow the old fields, in mask order.
    for (auto name : order) {
        if (seen.count(name)) continue;
        if (auto v = masked(name, targets[name], nullptr)) members.emplace_back(std::string(name), std::move(*v));
    }
    return out;
}

}  // namespace

bool valid_field_name(std::string_view name) {
    // The limit is in bytes, not characters.
    if (name.empty() || name.size() > MAX_NAME_BYTES) return false;
    // Names of the form __x__ are reserved by Firestore.
    if (name.size() >= 4 && name.starts_with("__") && name.ends_with("__")) return false;
    return true;
}

std::optional<int64_t> parse_timestamp_us(std::string_view s) {
    // 2026-01-02T03:04:05[.fraction](Z|+hh:mm|-hh:mm), a real instant between the years 1 and 9999.
    if (s.size() < 20 || s.size() > 40) return std::nullopt;
    // Gives -1 for a non-digit or the end of the text, which the range checks then refuse along
    // with values that are too small.
    auto number = [&](size_t from, size_t n) -> int {
        int v = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    int year = number(0, 4), month = number(5, 2), day = number(8, 2), hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month has been checked above, so the index is within the table. The comparison adds one
    // day to February in a leap year: 2024-02-29 passes, while 2023-02-29 does not.
    if (day > month_days[month - 1] + (month == 2 && leap)) return std::nullopt;
    size_t i = 19;
    int64_t micros = 0;
    if (i < s.size() && s[i] == '.') {
        size_t start = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == start || i - start > 9) return std::nullopt;
        // The fraction is filled up or cut to six digits, without rounding: ".5" gives 500000 and
        // ".123456789" gives 123456.
        for (size_t k = start; k < start + 6; ++k) micros = micros * 10 + (k < i ? s[k] - '0' : 0);
    }
    int64_t offset_s = 0;
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        if (i + 1 != s.size()) return std::nullopt;
    } else {
        // The length is compared first, so s[i] and s[i + 3] are read only when exactly six
        // characters remain. A text that ends without any zone is refused here too.
        if (i + 6 != s.size() || (s[i] != '+' && s[i] != '-') || s[i + 3] != ':') return std::nullopt;
        int oh = number(i + 1, 2), om = number(i + 4, 2);
        if (oh < 0 || oh > 23 || om < 0 || om > 59) return std::nullopt;
        offset_s = (s[i] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
    }
    // Local time is its offset ahead of UTC, so the offset is subtracted: 03:04:05+02:00 becomes
    // 01:04:05Z. This can move the date across a day or year, so the range is tested on the result
    // and not on the year as written.
    int64_t seconds = base::days_from_civil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second - offset_s;
    // 0001-01-01T00:00:00Z to 9999-12-31T23:59:59.999999Z, Firestore's range.
    if (seconds < -62135596800LL || seconds > 253402300799LL) return std::nullopt;
    // The fraction is added for instants before 1970 too, as `seconds` is then the whole second
    // below: half a second before the epoch is -1 s plus 500000, so -500000.
    return seconds * 1000000 + micros;
}

// Appends to one shared string through the whole recursion, so no level builds a text of its own.
// Members come out in their stored order.
void append_json(std::string& out, const json& value) {
    switch (value.type()) {
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [name, member] : value.get_ref<const json::object_t&>()) {
                if (!first) out += ',';
                first = false;
                append_json_string(out, name);
                out += ':';
                append_json(out, member);
            }
            out += '}';
            break;
        }
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& element : value.get_ref<const json::array_t&>()) {
                if (!first) out += ',';
                first = false;
                append_json(out, element);
            }
            out += ']';
            break;
        }
        case json::value_t::string: append_json_string(out, value.get_ref<const std::string&>()); break;
        case json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
        case json::value_t::null: out += "null"; break;
        case json::value_t::number_integer: out += std::to_string(value.get<int64_t>()); break;
        case json::value_t::number_unsigned: out += std::to_string(value.get<uint64_t>()); break;
        default: out += value.dump(); break;  // doubles, in nlohmann's own shortest form
    }
}

bool canonical_fields(json&& fields, json& out, std::string& error) {
    // The budget starts afresh for each document. `out` is assigned only after the whole walk
    // succeeded and keeps its old value on an error, whereas `fields` may have been partly
    // rewritten by then.
    Budget budget;
    if (!canonical_map(fields, error, 1, budget)) return false;
    out = std::move(fields);
    return true;
}

// Works on a copy, since the walk rewrites its input. The temporary selects the rvalue overload,
// so this does not call itself.
bool canonical_fields(const json& fields, json& out, std::string& error) { return canonical_fields(json(fields), out, error); }

// Splits a path at its dots; a segment in backquotes may hold dots and other characters. a.`b.c`
// gives the two segments a and b.c. An empty segment or bad syntax anywhere makes the whole path
// invalid.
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
                // A backslash takes the next character as it is, which is how a quoted name can
                // contain a backquote or a backslash.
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
            // Unquoted segments are limited to letters, digits and underscores and cannot start
            // with a digit; other names need backquotes. The casts matter because the ctype
            // functions are undefined for negative char values.
            if (seg.empty() || std::isdigit(static_cast<unsigned char>(seg[0]))) return std::nullopt;
            for (char c : seg)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return std::nullopt;
        }
        segments.push_back(std::move(seg));
        if (i == path.size()) break;
        // After a closing backquote only a dot or the end may follow, so `a`b is refused.
        if (path[i] != '.') return std::nullopt;
        ++i;
        // A dot at the very end would leave an empty last segment.
        if (i == path.size()) return std::nullopt;
    }
    return segments;
}

json apply_update_mask(const json& before, const json& body, const std::vector<std::vector<std::string>>& paths) {
    Paths all;
    all.reserve(paths.size());
    // Empty paths are left out because apply_level reads a segment of each path without checking.
    // The pointers refer into `paths`, which outlives the call. With no path left, the result is
    // `before` unchanged, or an empty object if there was none.
    for (const auto& p : paths)
        if (!p.empty()) all.push_back(&p);
    return apply_level(before.is_object() ? &before : nullptr, body.is_object() ? &body : nullptr, all, 0);
}

namespace {
// A text counts as its UTF-8 bytes plus one.
size_t text_size(std::string_view s) { return s.size() + 1; }

// Expects canonical values: get_ref throws if the member has another type than its kind implies.
// Arrays and maps add nothing for themselves, only for their content, so an empty one counts 0.
size_t value_size(const json& value) {
    if (!value.is_object() || value.size() != 1) return 0;
    auto first = value.begin();
    const std::string& kind = first.key();
    const json& v = first.value();
    if (kind == "stringValue") return text_size(v.get_ref<const std::string&>());
    if (kind == "bytesValue") return v.get_ref<const std::string&>().size() / 4 * 3;
    if (kind == "referenceValue") return text_size(v.get_ref<const std::string&>());
    if (kind == "booleanValue" || kind == "nullValue") return 1;
    if (kind == "geoPointValue") return 16;
    if (kind == "arrayValue") {
        size_t n = 0;
        if (auto it = v.find("values"); it != v.end())
            for (const auto& e : *it) n += value_size(e);
        return n;
    }
    if (kind == "mapValue") {
        size_t n = 0;
        if (auto it = v.find("fields"); it != v.end())
            for (const auto& [name, e] : it->items()) n += text_size(name) + value_size(e);
        return n;
    }
    return 8;  // integers, doubles, timestamps
}
}  // namespace

// For the name "users/u1" and one field a holding an integer: 48 fixed, 6 + 3 for the segments, 2
// for the field name and 8 for the value, which makes 67.
size_t document_size(std::string_view name, const json& fields) {
    // Firestore's own measure: each segment of the name plus 16, each field name plus its value, plus 32.
    size_t n = 16 + 32;
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        n += text_size(name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    for (const auto& [field, value] : fields.items()) n += text_size(field) + value_size(value);
    return n;
}

// Turns a canonical value into a key for compare_order. The rank separates the kinds: null,
// booleans, numbers, timestamps, then strings. Integers and doubles share rank 2, so that they are
// compared by value. An empty result means that the value has no order here.
std::optional<OrderKey> order_key(const nlohmann::ordered_json& value) {
    using json = nlohmann::ordered_json;
    if (!value.is_object() || value.size() != 1) return std::nullopt;
    auto first = value.begin();
    const std::string& type = first.key();
    const json& v = first.value();
    if (type == "nullValue") return OrderKey{0, {}, {}, {}};
    if (type == "booleanValue") return OrderKey{1, {}, v.get<bool>() ? 1 : 0, {}};
    // stoll throws on text that is not a number or does not fit; the canonical form has ruled out
    // both.
    if (type == "integerValue") return OrderKey{2, {}, std::stoll(v.get<std::string>()), {}};
    if (type == "doubleValue") {
        if (v.is_string()) {
            auto s = v.get<std::string>();
            if (s == "NaN") return OrderKey{2, {}, {}, {}};  // NULL sorts first: NaN is below every number
            return OrderKey{2, s == "Infinity" ? HUGE_VAL : -HUGE_VAL, {}, {}};
        }
        return OrderKey{2, v.get<double>(), {}, {}};
    }
    // As an instant: the same time written with another offset or precision orders the same.
    if (type == "timestampValue") return OrderKey{3, {}, parse_timestamp_us(v.get_ref<const std::string&>()).value_or(0), {}};
    if (type == "stringValue") return OrderKey{4, {}, {}, v.get<std::string>()};
    return std::nullopt;  // bytes, references, points, arrays and maps are not ordered here
}

// Returns -1, 0 or 1. The rank decides first, so a string is above a number whatever their
// contents. Below that point both keys are of the same rank.
int compare_order(const OrderKey& a, const OrderKey& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    auto number = [](const OrderKey& k) -> std::optional<long double> {
        // Integers and doubles meet in long double, so 2 and 2.0 compare as equal. Where that type
        // is wider than double, it also keeps large integers apart that a double would round
        // together.
        if (k.integer) return (long double)*k.integer;
        if (k.real) return (long double)*k.real;
        return std::nullopt;
    };
    auto x = number(a), y = number(b);
    // NaN (no number) sorts below every number, as in Firestore.
    if (x || y) {
        if (!x) return -1;
        if (!y) return 1;
        if (*x != *y) return *x < *y ? -1 : 1;
    }
    // Reached when the numbers are equal or both absent, as for two nulls or two NaNs, which then
    // tie. Strings compare by bytes, which for UTF-8 is the order of the code points.
    if (a.text != b.text) return a.text < b.text ? -1 : 1;
    return 0;
}

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The leading bits of the first byte give the length of the sequence; 0 marks a
        // continuation byte or another byte that cannot start one.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // Keeps the payload bits of the first byte: 5, 4 or 3 of them for lengths 2, 3 and 4. For
        // C3 A9 that is 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = n == 1 ? c : c & (0xff >> (n + 1));
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        // Refuses code points written longer than needed, those above U+10FFFF and surrogates.
        // U+0000 is refused as well, although it is valid UTF-8.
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
    // A slash separates the segments of a document name, so an id containing one would name
    // another path.
    if (id.find('/') != std::string_view::npos) return false;
    if (id.size() >= 4 && id.starts_with("__") && id.ends_with("__")) return false;
    return true;
}

json decode_fields(std::string_view encoded) {
    auto parsed = parse_json_body<json>(encoded);
    // Throws where client input would get an error text: fields that were stored must parse as an
    // object, so a failure lies in the stored data and not in the request.
    if (!parsed.value || !parsed.value->is_object()) throw std::runtime_error("a stored document is damaged");
    return std::move(*parsed.value);
}

}  // namespace velquor::cloud
