/*
 * Reads typed fields out of parsed JSON and records what is wrong with them as a message naming
 * the file and the path. The typed readers look a key up, check its kind and return either the
 * value or a fallback; they do not stop the caller, who has to ask ok() before relying on the
 * results. Only the first failure is kept, so callers may read several fields in a row and test
 * once.
 */
#include "game/content/JsonReader.h"

#include <set>

namespace game {

namespace {

// Builds a path such as "security.bribe_amount"; at the root, where is empty and the key stands
// alone without a dot.
std::string join(std::string_view where, std::string_view key) {
    std::string out(where);
    if (!out.empty()) out += '.';
    return out.append(key);
}

// Whether the text holds "{slot}".
bool has_slot(std::string_view text, std::string_view slot) {
    // A bare occurrence of the name does not count, so the search goes on after it: in "price:
    // {price}" the match at 0 has no brace before it, the one at 8 has both.
    for (size_t at = text.find(slot); at != std::string_view::npos; at = text.find(slot, at + 1))
        if (at > 0 && text[at - 1] == '{' && at + slot.size() < text.size() && text[at + slot.size()] == '}') return true;
    return false;
}

}  // namespace

void JsonReader::fail(std::string_view where, std::string_view why) {
    // Later failures often just follow from the first, so they are dropped. The message reads
    // "file: path: reason", or "file: reason" without a path.
    if (!_error.empty()) return;
    _error = _file + ": ";
    if (!where.empty()) (_error += where) += ": ";
    _error += why;
}

void JsonReader::fail_at(std::string_view where, std::string_view key, std::string_view why) {
    if (ok()) fail(join(where, key), why);
}

// Null covers two cases: an absent key, which is a failure only if required, and a value of the
// wrong kind, which is a failure even for an optional key. A mistyped setting is thus reported
// instead of quietly replaced by its default.
const DataValue* JsonReader::member(const DataValue& obj, std::string_view where, const char* key, bool required,
                                    bool (DataValue::*is)() const, const char* mistyped) {
    const DataValue* it = obj.find(key);
    if (!it) {
        if (required) fail_at(where, key, "missing");
        return nullptr;
    }
    if (!(it->*is)()) {
        fail_at(where, key, mistyped);
        return nullptr;
    }
    return it;
}

std::string JsonReader::text(const DataValue& obj, std::string_view where, const char* key, std::string_view fallback, bool required) {
    const DataValue* it = member(obj, where, key, required, &DataValue::is_string, "must be text");
    return std::string(it ? it->text() : fallback);
}

std::string JsonReader::slotted(const DataValue& obj, std::string_view where, const char* key, std::span<const char* const> slots) {
    std::string value = text(obj, where, key);
    if (!ok()) return value;
    // Null entries in slots are skipped, so a fixed-size array may be partly filled.
    for (const char* slot : slots)
        if (slot && !has_slot(value, slot)) fail_at(where, key, std::string("must contain {") + slot + "}");
    return value;
}

void JsonReader::read_text(const DataValue& obj, std::string_view where, const char* key, const char* slots, bool non_empty,
                           std::string& out) {
    out = text(obj, where, key);
    if (!ok()) return;
    if (non_empty && out.empty()) fail_at(where, key, "must not be empty");
    // Cuts the names off one by one: "units item" gives "units", then "item", then nothing.
    // Exactly one blank must stand between names, as a second would produce an empty name and
    // demand "{}". Null means no slots.
    for (std::string_view rest = slots ? slots : ""; !rest.empty();) {
        const size_t blank = rest.find(' ');
        const std::string_view slot = rest.substr(0, blank);
        if (!has_slot(out, slot)) fail_at(where, key, "must contain {" + std::string(slot) + "}");
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
}

int64_t JsonReader::integer(const DataValue& obj, std::string_view where, const char* key, int64_t fallback, bool required) {
    const DataValue* it = member(obj, where, key, required, &DataValue::is_number_integer, "must be a whole number");
    return it ? it->integer() : fallback;
}

double JsonReader::real(const DataValue& obj, std::string_view where, const char* key, double fallback, bool required) {
    const DataValue* it = member(obj, where, key, required, &DataValue::is_number, "must be a number");
    return it ? it->real() : fallback;
}

bool JsonReader::flag(const DataValue& obj, std::string_view where, const char* key, bool fallback, bool required) {
    const DataValue* it = member(obj, where, key, required, &DataValue::is_boolean, "must be true or false");
    return it ? it->flag() : fallback;
}

// A missing key and a value that is not a list are reported alike, so there is no optional form.
// Null means a failure was reported.
const DataValue* JsonReader::array(const DataValue& obj, std::string_view where, const char* key, size_t at_least) {
    const DataValue* it = obj.find(key);
    if (!it || !it->is_array()) {
        fail_at(where, key, "must be a list");
        return nullptr;
    }
    if (it->size() < at_least) {
        fail_at(where, key, "needs at least " + std::to_string(at_least) + " entries, has " + std::to_string(it->size()));
        return nullptr;
    }
    return it;
}

const DataValue* JsonReader::object(const DataValue& obj, std::string_view where, const char* key) {
    const DataValue* it = obj.find(key);
    if (!it || !it->is_object()) {
        fail_at(where, key, "must be an object");
        return nullptr;
    }
    return it;
}

void JsonReader::require_unique(const std::vector<std::string>& list, std::string_view where) {
    // The lists are short: each entry against those before it.
    for (size_t i = 0; i < list.size() && ok(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (list[k] == list[i]) {
                // The later of the two is named: for a, b, a the path ends in [2].
                fail(std::string(where) + "[" + std::to_string(i) + "]", "\"" + list[i] + "\" is used twice");
                break;
            }
}

std::vector<std::string> JsonReader::texts(const DataValue& obj, std::string_view where, const char* key, size_t at_least) {
    std::vector<std::string> out;
    const DataValue* list = array(obj, where, key, at_least);
    if (!list) return out;
    out.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        const DataValue& entry = (*list)[i];
        if (!entry.is_string() || entry.text().empty()) {
            fail(join(where, key) + "[" + std::to_string(i) + "]", "must be non-empty text");
            // One bad entry discards the texts read so far, so callers never get a shortened list.
            return {};
        }
        out.emplace_back(entry.text());
    }
    return out;
}

}  // namespace game
