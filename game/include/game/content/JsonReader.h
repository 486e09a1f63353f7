#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/content/DataValue.h"

namespace game {

// One required text of a record: its key in the file, the field it goes to, and the {slots} the game
// fills in, blank-separated ("units spent"), each of which the text must hold. Read from tables built
// by the compiler: the page reads hundreds of these at every start.
template <class T>
class TextOf {
public:
    constexpr TextOf(const char* key, std::string T::*field, const char* slots = nullptr) : _key(key), _field(field), _slots(slots) {}

private:
    friend class JsonReader;
    const char* _key;
    std::string T::*_field;
    const char* _slots;
};

// Whether an earlier record has this value in the field (the lists are short).
template <class T>
bool taken(const std::vector<T>& earlier, std::string T::*field, std::string_view value) {
    for (const T& e : earlier)
        if (e.*field == value) return true;
    return false;
}

// Reads typed fields out of a data file and remembers the first fault as "file: path.field: why",
// so a bad data file stops start-up with a message that says where to look.
class JsonReader {
public:
    JsonReader(std::string file, const DataValue& root) : _file(std::move(file)), _root(root) {}

    bool ok() const { return _error.empty(); }
    const std::string& error() const { return _error; }
    void fail(std::string_view where, std::string_view why);
    // The same at where.key.
    void fail_at(std::string_view where, std::string_view key, std::string_view why);

    const DataValue& root() const { return _root; }
    // Each getter returns the fallback and records a fault when the member is missing or mistyped.
    std::string text(const DataValue& obj, std::string_view where, const char* key, std::string_view fallback = {}, bool required = true);
    int64_t integer(const DataValue& obj, std::string_view where, const char* key, int64_t fallback = 0, bool required = true);
    double real(const DataValue& obj, std::string_view where, const char* key, double fallback = 0, bool required = true);
    bool flag(const DataValue& obj, std::string_view where, const char* key, bool fallback = false, bool required = false);
    // A text whose {slots} the game fills in: a slot missing from the file is a fault, caught at start-up.
    // Null slots are passed over (the end of a fixed-size list).
    std::string slotted(const DataValue& obj, std::string_view where, const char* key, std::span<const char* const> slots);
    // A table of required texts read in order into out, each as text() reads it, then checked for its
    // slots; with non_empty, an empty one is a fault too.
    template <class T, size_t N>
    void read(const DataValue& obj, std::string_view where, T& out, const TextOf<T> (&fields)[N], bool non_empty = false) {
        for (const TextOf<T>& f : fields) read_text(obj, where, f._key, f._slots, non_empty, out.*f._field);
    }
    std::vector<std::string> texts(const DataValue& obj, std::string_view where, const char* key, size_t at_least = 1);
    const DataValue* array(const DataValue& obj, std::string_view where, const char* key, size_t at_least = 1);
    const DataValue* object(const DataValue& obj, std::string_view where, const char* key);
    // Records a fault at the first entry that repeats an earlier one.
    void require_unique(const std::vector<std::string>& list, std::string_view where);

private:
    void read_text(const DataValue& obj, std::string_view where, const char* key, const char* slots, bool non_empty, std::string& out);
    // The member, or null with the fault recorded (missing when required, or of another kind than wanted).
    const DataValue* member(const DataValue& obj, std::string_view where, const char* key, bool required, bool (DataValue::*is)() const,
                            const char* mistyped);

    std::string _file;
    const DataValue& _root;
    std::string _error;
};

}  // namespace game
