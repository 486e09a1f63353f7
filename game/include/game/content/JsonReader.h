#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/content/DataValue.h"

namespace game {

// Where JsonReader::read puts one text, the key it reads it from, and the slots it must hold.
class TextField {
public:
    TextField(std::string* out, const char* key, std::initializer_list<const char*> slots = {}) : _out(out), _key(key), _slots(slots) {}

private:
    friend class JsonReader;
    std::string* _out;
    const char* _key;
    std::initializer_list<const char*> _slots;
};

// Reads typed fields out of a data file and remembers the first fault as "file: path.field: why",
// so a bad data file stops start-up with a message that says where to look.
class JsonReader {
public:
    JsonReader(std::string file, const DataValue& root) : _file(std::move(file)), _root(root) {}

    bool ok() const { return _error.empty(); }
    const std::string& error() const { return _error; }
    void fail(std::string_view where, std::string_view why);

    const DataValue& root() const { return _root; }
    // Each getter returns the fallback and records a fault when the member is missing or mistyped.
    std::string text(const DataValue& obj, const std::string& where, const char* key, std::string fallback = {}, bool required = true);
    int64_t integer(const DataValue& obj, const std::string& where, const char* key, int64_t fallback = 0, bool required = true);
    double real(const DataValue& obj, const std::string& where, const char* key, double fallback = 0, bool required = true);
    bool flag(const DataValue& obj, const std::string& where, const char* key, bool fallback = false, bool required = false);
    // A text whose {slots} the game fills in: a slot missing from the file is a fault, caught at start-up.
    // Null slots are passed over (the end of a fixed-size list).
    std::string slotted(const DataValue& obj, const std::string& where, const char* key, std::span<const char* const> slots);
    // A run of required texts read in order, each as text() or, with slots, as slotted() would: one
    // table instead of a call apiece.
    void read(const DataValue& obj, const std::string& where, std::initializer_list<TextField> fields);
    std::vector<std::string> texts(const DataValue& obj, const std::string& where, const char* key, size_t at_least = 1);
    const DataValue* array(const DataValue& obj, const std::string& where, const char* key, size_t at_least = 1);
    const DataValue* object(const DataValue& obj, const std::string& where, const char* key);
    // Records a fault at the first entry that repeats an earlier one.
    void require_unique(const std::vector<std::string>& list, const std::string& where);

private:
    std::string _file;
    const DataValue& _root;
    std::string _error;
};

}  // namespace game
