// clang-format off: this file holds inline JavaScript, which the C++ formatter would break.
#include "render/dom/BrowserSink.h"

#include <emscripten/emscripten.h>

// Each call hands plain numbers and UTF-8 runs to dom.js; ids stay below 2^53, so doubles carry them.
EM_JS(void, velquor_dom_init, (const char* container), { VelquorDom.init(UTF8ToString(container)); });
EM_JS(void, velquor_dom_create, (double id, int kind), { VelquorDom.create(id, kind); });
EM_JS(void, velquor_dom_place, (double id, double parent, double before), { VelquorDom.place(id, parent, before); });
EM_JS(void, velquor_dom_remove, (double id), { VelquorDom.remove(id); });
EM_JS(void, velquor_dom_text, (double id, int what, const char* text, int length),
      { VelquorDom.setText(id, what, UTF8ToString(text, length)); });
EM_JS(void, velquor_dom_flag, (double id, int what, int on), { VelquorDom.setFlag(id, what, on != 0); });
EM_JS(void, velquor_dom_number, (double id, int what, double value), { VelquorDom.setNumber(id, what, value); });
EM_JS(void, velquor_dom_spans_begin, (double id), { VelquorDom.spansBegin(id); });
EM_JS(void, velquor_dom_span, (double id, const char* text, int length, int has_color, int r, int g, int b, int a),
      { VelquorDom.span(id, UTF8ToString(text, length), has_color ? [r, g, b, a] : null); });
EM_JS(void, velquor_dom_style, (double id, int has_font, unsigned font, int has_bg, unsigned bg, int has_border, unsigned border,
                                int border_width, int corner_radius),
      { VelquorDom.setStyle(id, has_font ? font >>> 0 : null, has_bg ? bg >>> 0 : null, has_border ? border >>> 0 : null, border_width, corner_radius); });
EM_JS(void, velquor_dom_tabs_begin, (double id, int current), { VelquorDom.tabsBegin(id, current); });
EM_JS(void, velquor_dom_tab, (double id, const char* text, int length), { VelquorDom.tab(id, UTF8ToString(text, length)); });

namespace render::dom {

namespace {

double as_js(uint64_t id) { return static_cast<double>(id); }

unsigned packed(const engine::Color& c) {
    return (unsigned(c.r) << 24) | (unsigned(c.g) << 16) | (unsigned(c.b) << 8) | unsigned(c.a);
}

}  // namespace

BrowserSink::BrowserSink(const char* container_id) { velquor_dom_init(container_id); }

void BrowserSink::create(uint64_t id, ElementKind kind) { velquor_dom_create(as_js(id), static_cast<int>(kind)); }

void BrowserSink::place(uint64_t id, uint64_t parent, uint64_t before) {
    velquor_dom_place(as_js(id), as_js(parent), as_js(before));
}

void BrowserSink::remove(uint64_t id) { velquor_dom_remove(as_js(id)); }

void BrowserSink::set_text(uint64_t id, Text what, std::string_view value) {
    velquor_dom_text(as_js(id), static_cast<int>(what), value.data(), static_cast<int>(value.size()));
}

void BrowserSink::set_flag(uint64_t id, Flag what, bool on) { velquor_dom_flag(as_js(id), static_cast<int>(what), on); }

void BrowserSink::set_number(uint64_t id, Number what, double value) {
    velquor_dom_number(as_js(id), static_cast<int>(what), value);
}

void BrowserSink::set_spans(uint64_t id, const std::vector<engine::TextSpan>& spans) {
    velquor_dom_spans_begin(as_js(id));
    for (const auto& s : spans) {
        const engine::Color c = s.color.value_or(engine::Color{});
        velquor_dom_span(as_js(id), s.text.data(), static_cast<int>(s.text.size()), s.color.has_value(), c.r, c.g, c.b, c.a);
    }
}

void BrowserSink::set_style(uint64_t id, const engine::Style& style) {
    velquor_dom_style(as_js(id), style.font_color.has_value(), style.font_color ? packed(*style.font_color) : 0,
                      style.bg_color.has_value(), style.bg_color ? packed(*style.bg_color) : 0, style.border_color.has_value(),
                      style.border_color ? packed(*style.border_color) : 0, style.border_width, style.corner_radius);
}

void BrowserSink::set_tabs(uint64_t id, const std::vector<std::string>& titles, int current) {
    velquor_dom_tabs_begin(as_js(id), current);
    for (const auto& t : titles) velquor_dom_tab(as_js(id), t.data(), static_cast<int>(t.size()));
}

}  // namespace render::dom
