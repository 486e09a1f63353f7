// clang-format off: this file holds inline JavaScript, which the C++ formatter would break.
#include "render/dom/BrowserSink.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>

// The queued edits go over as numbers (ids stay below 2^53, so doubles carry them) and UTF-8 runs.
EM_JS(void, velquor_dom_init, (const char* container), { VelquorDom.init(UTF8ToString(container)); });
// The texts are decoded once, all together, and cut apart by their offsets. When some are not plain
// ASCII (their length is sent negative), the whole is read one character a byte, which keeps every
// plain text's offsets, and those are decoded as UTF-8 on their own.
EM_JS(void, velquor_dom_apply, (const double* ops, int count, const char* bytes, int size, int ascii), {
    var all = VelquorDom.decode(HEAPU8.subarray(bytes, bytes + size), !ascii);
    VelquorDom.apply(HEAPF64.subarray(ops >> 3, (ops >> 3) + count), function (at, length) {
        return length >= 0 ? all.substr(at, length) : VelquorDom.decode(HEAPU8.subarray(bytes + at, bytes + at - length));
    });
});

namespace render::dom {

namespace {

// The op codes dom.js's apply reads.
enum Op : int { Create, Place, Remove, SetText, SetFlag, SetNumber, SetSpans, SetStyle, SetTabs, Rekey, Copy };

double as_js(uint64_t id) { return static_cast<double>(id); }

double packed(const engine::Color& c) {
    return static_cast<double>((unsigned(c.r) << 24) | (unsigned(c.g) << 16) | (unsigned(c.b) << 8) | unsigned(c.a));
}

// Eight bytes at a time: no byte with its top bit set. Paths make up most of an update's text.
bool plain_ascii(std::string_view s) {
    constexpr uint64_t tops = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (w & tops) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) & 0x80) return false;
    return true;
}

}  // namespace

BrowserSink::BrowserSink(const char* container_id) { velquor_dom_init(container_id); }

void BrowserSink::_op(double code, uint64_t id) {
    _ops.push_back(code);
    _ops.push_back(as_js(id));
}

void BrowserSink::_string(std::string_view s) {
    const bool ascii = plain_ascii(s);
    _ops.push_back(static_cast<double>(_bytes.size()));
    _ops.push_back(ascii ? static_cast<double>(s.size()) : -static_cast<double>(s.size()));
    _bytes.append(s);
    _ascii = _ascii && ascii;
}

void BrowserSink::create(uint64_t id, ElementKind kind) {
    _op(Create, id);
    _ops.push_back(static_cast<double>(kind));
}

void BrowserSink::place(uint64_t id, uint64_t parent, uint64_t before) {
    _op(Place, id);
    _ops.push_back(as_js(parent));
    _ops.push_back(as_js(before));
}

void BrowserSink::remove(uint64_t id) { _op(Remove, id); }

void BrowserSink::rekey(uint64_t from, uint64_t to) {
    _op(Rekey, from);
    _ops.push_back(as_js(to));
}

void BrowserSink::copy(uint64_t from, const std::vector<std::pair<uint64_t, uint64_t>>& ids, std::string_view path) {
    _op(Copy, from);
    _string(path);
    _ops.push_back(static_cast<double>(ids.size()));
    for (const auto& [source, id] : ids) {
        _ops.push_back(as_js(source));
        _ops.push_back(as_js(id));
    }
}

void BrowserSink::set_text(uint64_t id, Text what, std::string_view value) {
    _op(SetText, id);
    _ops.push_back(static_cast<double>(what));
    _string(value);
}

void BrowserSink::set_flag(uint64_t id, Flag what, bool on) {
    _op(SetFlag, id);
    _ops.push_back(static_cast<double>(what));
    _ops.push_back(on ? 1 : 0);
}

void BrowserSink::set_number(uint64_t id, Number what, double value) {
    _op(SetNumber, id);
    _ops.push_back(static_cast<double>(what));
    _ops.push_back(value);
}

void BrowserSink::set_spans(uint64_t id, const std::vector<engine::TextSpan>& spans) {
    _op(SetSpans, id);
    _ops.push_back(static_cast<double>(spans.size()));
    for (const auto& s : spans) {
        _string(s.text);
        _ops.push_back(s.color ? 1 : 0);
        _ops.push_back(s.color ? packed(*s.color) : 0);
    }
}

void BrowserSink::set_style(uint64_t id, const engine::Style& style) {
    _op(SetStyle, id);
    for (const auto& c : {style.font_color, style.bg_color, style.border_color}) {
        _ops.push_back(c ? 1 : 0);
        _ops.push_back(c ? packed(*c) : 0);
    }
    _ops.push_back(style.border_width);
    _ops.push_back(style.corner_radius);
}

void BrowserSink::set_tabs(uint64_t id, const std::vector<std::string>& titles, int current) {
    _op(SetTabs, id);
    _ops.push_back(current);
    _ops.push_back(static_cast<double>(titles.size()));
    for (const auto& t : titles) _string(t);
}

void BrowserSink::flush() {
    if (_ops.empty()) return;
    velquor_dom_apply(_ops.data(), static_cast<int>(_ops.size()), _bytes.data(), static_cast<int>(_bytes.size()), _ascii);
    _ops.clear();
    _bytes.clear();
    _ascii = true;
}

}  // namespace render::dom
