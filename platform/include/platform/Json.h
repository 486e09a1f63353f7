#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::json;

// The tree the library's parser makes of the text, or nothing where it would refuse the text. Never
// throws: the web build runs without exceptions. Our own reader, so the page carries no second one.
std::optional<Json> parse_json(std::string_view text);

// Appends value as value.dump(-1, ' ', false, Json::error_handler_t::replace) writes it (compact, UTF-8
// kept, invalid UTF-8 replaced), without the library's character-by-character decoding or its writer
// (and the printf that comes with it) in the page: the driver answers every command with one.
void append_json(std::string& out, const Json& value);
void append_json_string(std::string& out, std::string_view text);
std::string dump_json(const Json& value);

// A JSON object as text, written as the library writes the same object (keys sorted, a key given twice
// keeping its last value) whatever order its members are put in: answers made from typed records
// without a Json value per member. Keys must outlive the writer.
class JsonObjectText {
public:
    void put(std::string_view key, std::string_view text) { append_json_string(raw(key), text); }
    void put(std::string_view key, const std::string& text) { put(key, std::string_view(text)); }
    void put(std::string_view key, const char* text) { put(key, std::string_view(text)); }
    void put(std::string_view key, bool value) { raw(key) += value ? "true" : "false"; }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    void put(std::string_view key, T value) {
        if constexpr (std::is_signed_v<T>) put_number(key, static_cast<int64_t>(value));
        else put_number(key, static_cast<uint64_t>(value));
    }
    void put(std::string_view key, double value) { append_json(raw(key), Json(value)); }  // the library's shortest form
    void put(std::string_view key, const Json& value) { append_json(raw(key), value); }
    void put_null(std::string_view key) { raw(key) += "null"; }
    // The member's value is whatever JSON text the caller appends to the buffer returned, before the next put.
    std::string& raw(std::string_view key);
    // Appends the object; the writer is empty again after.
    void append_to(std::string& out);

private:
    void put_number(std::string_view key, int64_t value);
    void put_number(std::string_view key, uint64_t value);
    struct Member {
        std::string_view key;
        size_t begin, end;
    };
    std::string _text;
    std::vector<Member> _members;
};

}  // namespace platform
