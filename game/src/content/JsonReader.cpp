#include "game/content/JsonReader.h"

#include <set>

namespace game {

using platform::Json;

namespace {
std::string join(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }
}  // namespace

void JsonReader::fail(const std::string& where, const std::string& why) {
    if (_error.empty()) _error = _file + ": " + (where.empty() ? "" : where + ": ") + why;
}

std::string JsonReader::text(const Json& obj, const std::string& where, const char* key, std::string fallback, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) fail(join(where, key), "missing");
        return fallback;
    }
    if (!it->is_string()) {
        fail(join(where, key), "must be text");
        return fallback;
    }
    return it->get<std::string>();
}

std::string JsonReader::slotted(const Json& obj, const std::string& where, const char* key, const std::vector<std::string>& slots) {
    std::string value = text(obj, where, key);
    if (!ok()) return value;
    for (const std::string& slot : slots)
        if (value.find("{" + slot + "}") == std::string::npos) fail(join(where, key), "must contain {" + slot + "}");
    return value;
}

int64_t JsonReader::integer(const Json& obj, const std::string& where, const char* key, int64_t fallback, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) fail(join(where, key), "missing");
        return fallback;
    }
    if (!it->is_number_integer()) {
        fail(join(where, key), "must be a whole number");
        return fallback;
    }
    return it->get<int64_t>();
}

double JsonReader::real(const Json& obj, const std::string& where, const char* key, double fallback, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) fail(join(where, key), "missing");
        return fallback;
    }
    if (!it->is_number()) {
        fail(join(where, key), "must be a number");
        return fallback;
    }
    return it->get<double>();
}

bool JsonReader::flag(const Json& obj, const std::string& where, const char* key, bool fallback, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) fail(join(where, key), "missing");
        return fallback;
    }
    if (!it->is_boolean()) {
        fail(join(where, key), "must be true or false");
        return fallback;
    }
    return it->get<bool>();
}

const Json* JsonReader::array(const Json& obj, const std::string& where, const char* key, size_t at_least) {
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

const Json* JsonReader::object(const Json& obj, const std::string& where, const char* key) {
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
        if (!seen.insert(list[i]).second) fail(where + "[" + std::to_string(i) + "]", "\"" + list[i] + "\" is used twice");
}

std::vector<std::string> JsonReader::texts(const Json& obj, const std::string& where, const char* key, size_t at_least) {
    std::vector<std::string> out;
    const Json* list = array(obj, where, key, at_least);
    if (!list) return out;
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        if (!entry.is_string() || entry.get<std::string>().empty()) {
            fail(join(where, key) + "[" + std::to_string(i) + "]", "must be non-empty text");
            return {};
        }
        out.push_back(entry.get<std::string>());
    }
    return out;
}

}  // namespace game
