#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace game {

// Reads typed fields out of a data file and remembers the first fault as "file: path.field: why",
// so a bad data file stops start-up with a message that says where to look.
class JsonReader {
public:
    JsonReader(std::string file, const platform::Json& root) : _file(std::move(file)), _root(root) {}

    bool ok() const { return _error.empty(); }
    const std::string& error() const { return _error; }
    void fail(const std::string& where, const std::string& why);

    const platform::Json& root() const { return _root; }
    // Each getter returns the fallback and records a fault when the member is missing or mistyped.
    std::string text(const platform::Json& obj, const std::string& where, const char* key, std::string fallback = {}, bool required = true);
    int64_t integer(const platform::Json& obj, const std::string& where, const char* key, int64_t fallback = 0, bool required = true);
    double real(const platform::Json& obj, const std::string& where, const char* key, double fallback = 0, bool required = true);
    bool flag(const platform::Json& obj, const std::string& where, const char* key, bool fallback = false, bool required = false);
    // A text whose {slots} the game fills in: a slot missing from the file is a fault, caught at start-up.
    std::string slotted(const platform::Json& obj, const std::string& where, const char* key, const std::vector<std::string>& slots);
    std::vector<std::string> texts(const platform::Json& obj, const std::string& where, const char* key, size_t at_least = 1);
    const platform::Json* array(const platform::Json& obj, const std::string& where, const char* key, size_t at_least = 1);
    const platform::Json* object(const platform::Json& obj, const std::string& where, const char* key);
    // Records a fault at the first entry that repeats an earlier one.
    void require_unique(const std::vector<std::string>& list, const std::string& where);

private:
    std::string _file;
    const platform::Json& _root;
    std::string _error;
};

}  // namespace game
