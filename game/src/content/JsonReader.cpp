#include "game/content/JsonReader.h"

#include <set>

namespace game {


namespace {
std::string join(const std::string& where, const char* key) {
    std::string out(where);
    if (!out.empty()) out += '.';
    return out += key;
}
}  // namespace

void JsonReader::fail(std::string_view where, std::string_view why) {
    if (!_error.empty()) return;
    _error = _file + ": ";
    if (!where.empty()) (_error += where) += ": ";
    _error += why;
}

std::string JsonReader::text(const DataValue& obj, const std::string& where, const char* key, std::string fallback, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) fail(join(where, key), "missing");
        return std::string(fallback);
    }
    if (!it->is_string()) {
        fail(join(where, key), "must be text");
        return std::string(fallback);
    }
    return std::string(it->text());
}

std::string JsonReader::slotted(const DataValue& obj, const std::string& where, const char* key, std::span<const char* const> slots) {
    std::string value = text(obj, where, key);
    if (!ok()) return value;
    for (const char* slot : slots)
        if (slot && value.find(std::string("{") + slot + "}") == std::string::npos) fail(join(where, key), std::string("must contain {") + slot + "}");
    return value;
}

void JsonReader::read(const DataValue& obj, const std::string& where, std::initializer_list<TextField> fields) {
    for (const TextField& f : fields) {
        *f._out = text(obj, where, f._key);
        if (!ok()) continue;
        for (const char* slot : f._slots)
            if (f._out->find(std::string("{") + slot + "}") == std::string::npos)
                fail(join(where, f._key), std::string("must contain {") + slot + "}");
    }
}

int64_t JsonReader::integer(const DataValue& obj, const std::string& where, const char* key, int64_t fallback, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) fail(join(where, key), "missing");
        return fallback;
    }
    if (!it->is_number_integer()) {
        fail(join(where, key), "must be a whole number");
        return fallback;
    }
    return it->integer();
}

double JsonReader::real(const DataValue& obj, const std::string& where, const char* key, double fallback, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) fail(join(where, key), "missing");
        return fallback;
    }
    if (!it->is_number()) {
        fail(join(where, key), "must be a number");
        return fallback;
    }
    return it->real();
}

bool JsonReader::flag(const DataValue& obj, const std::string& where, const char* key, bool fallback, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) fail(join(where, key), "missing");
        return fallback;
    }
    if (!it->is_boolean()) {
        fail(join(where, key), "must be true or false");
        return fallback;
    }
    return it->flag();
}

const DataValue* JsonReader::array(const DataValue& obj, const std::string& where, const char* key, size_t at_least) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_array()) {
        fail(join(where, key), "must be a list");
        return nullptr;
    }
    if (it->size() < at_least) {
        fail(join(where, key), "needs at least " + std::to_string(at_least) + " entries, has " + std::to_string(it->size()));
        return nullptr;
    }
    return &*it;
}

const DataValue* JsonReader::object(const DataValue& obj, const std::string& where, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_object()) {
        fail(join(where, key), "must be an object");
        return nullptr;
    }
    return &*it;
}

void JsonReader::require_unique(const std::vector<std::string>& list, const std::string& where) {
    std::set<std::string_view> seen;
    for (size_t i = 0; i < list.size() && ok(); ++i)
        if (!seen.insert(list[i]).second) fail(std::string(where) + "[" + std::to_string(i) + "]", "\"" + list[i] + "\" is used twice");
}

std::vector<std::string> JsonReader::texts(const DataValue& obj, const std::string& where, const char* key, size_t at_least) {
    std::vector<std::string> out;
    const DataValue* list = array(obj, where, key, at_least);
    if (!list) return out;
    for (size_t i = 0; i < list->size(); ++i) {
        const DataValue& entry = (*list)[i];
        if (!entry.is_string() || entry.text().empty()) {
            fail(join(where, key) + "[" + std::to_string(i) + "]", "must be non-empty text");
            return {};
        }
        out.emplace_back(entry.text());
    }
    return out;
}

}  // namespace game
