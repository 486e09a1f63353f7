#pragma once
// Request bodies as the Google front ends read them: JSON with its nesting bounded, so that a hostile
// body cannot exhaust the stack, and built in time linear in its size: nlohmann's own parser inserts
// each member of an ordered object with a scan of the members before it, which is quadratic in the
// number of keys. Duplicate keys are refused, as proto3's JSON parser refuses them.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <algorithm>
#include <vector>

#include "cloud/http/HttpMessage.h"

namespace velquor::cloud {

constexpr int MAX_JSON_DEPTH = 100;
// Keys in one body: room for a document of Firestore's 20,000 fields (a name and a value kind each, and
// the wrappers of maps), and a stop long before a megabyte of keys has been built.
constexpr size_t MAX_JSON_KEYS = 3 * 20000 + 1000;  // room for Firestore's 20 levels of maps, three JSON levels each

template <typename Json>
struct JsonBody {
    std::optional<Json> value;
    std::string error;  // why it did not parse, in the words of the front end
};

namespace detail {

template <typename Json>
class LinearJsonBuilder : public nlohmann::json_sax<Json> {
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    explicit LinearJsonBuilder(Json& root) : _root(root) {}

    bool null() override { return put(Json(nullptr)); }
    bool boolean(bool v) override { return put(Json(v)); }
    bool number_integer(number_integer_t v) override { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
    bool string(string_t& v) override { return put(Json(std::move(v))); }
    bool binary(binary_t&) override { return fail("Invalid JSON payload received."); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& k) override {
        if (++_keys > MAX_JSON_KEYS) return fail("Invalid JSON payload received. Too many fields.");
        auto& f = _stack.back();
        // Repeats: a scan while the object is small, a sort of its names when it closes once it is not.
        if (f.members.size() < SCAN_LIMIT) {
            for (const auto& m : f.members)
                if (m.first == k) return duplicate(k);
        }
        f.key = std::move(k);
        return true;
    }
    bool end_object() override {
        auto& members = _stack.back().members;
        if (members.size() >= SCAN_LIMIT) {
            std::vector<std::string_view> names;
            names.reserve(members.size());
            for (const auto& m : members) names.emplace_back(m.first);
            std::sort(names.begin(), names.end());
            for (size_t i = 1; i < names.size(); ++i)
                if (names[i] == names[i - 1]) return duplicate(std::string(names[i]));
        }
        Json object(nlohmann::json::value_t::object);
        auto& o = object.template get_ref<typename Json::object_t&>();
        if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
            // Made at its final size: an ordered object's members have const names, so growing it would
            // copy every member built so far (values included) at each step.
            o.reserve(members.size());
            for (auto& m : members) o.emplace_back(std::move(m.first), std::move(m.second));
        } else {
            for (auto& m : members) o.emplace(std::move(m.first), std::move(m.second));
        }
        _stack.pop_back();
        return put(std::move(object));
    }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override {
        Json array(std::move(_stack.back().elements));
        _stack.pop_back();
        return put(std::move(array));
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        return fail("Invalid JSON payload received. Unexpected token at position " + std::to_string(position) + ".");
    }

    std::string error;

private:
    static constexpr size_t SCAN_LIMIT = 16;
    // An open container: its members are gathered here, movable, and become the value when it closes.
    struct Frame {
        bool object = true;
        std::vector<std::pair<string_t, Json>> members;
        typename Json::array_t elements;
        string_t key;
    };
    bool duplicate(const std::string& k) { return fail("Invalid JSON payload received. Duplicate key \"" + k.substr(0, 64) + "\"."); }
    size_t _keys = 0;

    bool fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }

    // Appends to the open container without looking for the key again: key() has already refused repeats.
    bool put(Json&& v) {
        if (_stack.empty()) {
            _root = std::move(v);
        } else if (auto& f = _stack.back(); f.object) {
            f.members.emplace_back(std::move(f.key), std::move(v));
        } else {
            f.elements.push_back(std::move(v));
        }
        return error.empty();
    }
    bool open(bool object) {
        if (_stack.size() >= size_t(MAX_JSON_DEPTH)) return fail("Invalid JSON payload received. Nesting too deep.");
        _stack.emplace_back().object = object;
        return error.empty();
    }

    Json& _root;
    std::vector<Frame> _stack;
};

}  // namespace detail

// Json is nlohmann::json, or nlohmann::ordered_json where the order of members is kept (documents).
template <typename Json = nlohmann::json>
JsonBody<Json> parse_json_body(std::string_view text) {
    JsonBody<Json> out;
    Json root;
    detail::LinearJsonBuilder<Json> builder(root);
    bool ok = false;
    try {
        // Strict: nothing but white space may follow the value.
        ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true, false);
    } catch (const nlohmann::json::exception&) {
        ok = false;
    }
    if (!ok) {
        out.error = builder.error.empty() ? "Invalid JSON payload received." : builder.error;
        return out;
    }
    out.value = std::move(root);
    return out;
}

// The media type of the request, lower case and without parameters ("" when missing).
std::string media_type(const Request& request);

// Appends `text` as a JSON string, for answers written without building a JSON value; `text` is valid UTF-8.
void append_json_string(std::string& out, std::string_view text);

}  // namespace velquor::cloud
