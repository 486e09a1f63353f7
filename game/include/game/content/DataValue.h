#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// A value of one of the game's data files, read by DataDocument: the JSON the content readers need and
// no more. Texts point into the file's text (or the document's copy of those that had escapes), the
// entries of a list or object sit side by side in the document: the files are read at every start, and
// a tree of maps and strings cost more than the reading itself.
class DataValue {
public:
    enum class Kind : uint8_t { null, boolean, integer, real, text, list, object };

    Kind kind() const { return _kind; }
    bool is_object() const { return _kind == Kind::object; }
    bool is_array() const { return _kind == Kind::list; }
    bool is_string() const { return _kind == Kind::text; }
    bool is_boolean() const { return _kind == Kind::boolean; }
    bool is_number_integer() const { return _kind == Kind::integer; }
    bool is_number() const { return _kind == Kind::integer || _kind == Kind::real; }

    std::string_view text() const { return _text; }
    // A whole number above int64's range keeps its 64 bits, as a cast from unsigned would.
    int64_t integer() const { return _number.integer; }
    double real() const {
        if (_kind == Kind::real) return _number.real;
        return _unsigned ? static_cast<double>(static_cast<uint64_t>(_number.integer)) : static_cast<double>(_number.integer);
    }
    bool flag() const { return _number.flag; }

    // Entries of a list or members of an object; 0 for any other value.
    size_t size() const { return _count; }
    const DataValue& operator[](size_t index) const { return _entries[index]; }
    std::string_view key() const { return _key; }  // a member's name
    // The member named key (the last one, when a file gives a name twice), or end().
    const DataValue* find(std::string_view key) const;
    const DataValue* end() const { return nullptr; }

private:
    friend class DataParser;
    Kind _kind = Kind::null;
    bool _unsigned = false;
    union {
        bool flag;
        int64_t integer;
        double real;
    } _number{};
    std::string_view _text;
    std::string_view _key;
    const DataValue* _entries = nullptr;
    uint32_t _count = 0;
};

// A whole data file read once. Strict JSON (RFC 8259, UTF-8), as the files are checked at build time by
// other tools too; anything else, or nesting deeper than MAX_DEPTH, reads as no document. The text must
// outlive the document.
class DataDocument {
public:
    static constexpr int MAX_DEPTH = 256;
    static std::optional<DataDocument> parse(std::string_view text);

    const DataValue& root() const { return _values.back(); }

    DataDocument(DataDocument&&) = default;
    DataDocument& operator=(DataDocument&&) = default;

private:
    friend class DataParser;
    DataDocument() = default;
    // Reserved before reading and never grown after, so that entries can point at each other.
    std::vector<DataValue> _values;
    // Texts that had escapes, decoded: one block as long as the file, which no decoding outgrows.
    std::unique_ptr<char[]> _unescaped;
    size_t _unescaped_size = 0;
};

}  // namespace game
