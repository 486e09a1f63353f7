#pragma once

#include "render/dom/DomSink.h"

namespace render::dom {

// Edits the page through dom.js (linked as a pre-js). Texts always go in as text, never as mark-up.
class BrowserSink : public DomSink {
public:
    // container_id: the id attribute of the element the root's element goes into.
    explicit BrowserSink(const char* container_id);
    void create(uint64_t id, ElementKind kind) override;
    void place(uint64_t id, uint64_t parent, uint64_t before) override;
    void remove(uint64_t id) override;
    void set_text(uint64_t id, Text what, std::string_view value) override;
    void set_flag(uint64_t id, Flag what, bool on) override;
    void set_number(uint64_t id, Number what, double value) override;
    void set_spans(uint64_t id, const std::vector<engine::TextSpan>& spans) override;
    void set_style(uint64_t id, const engine::Style& style) override;
    void set_tabs(uint64_t id, const std::vector<std::string>& titles, int current) override;
};

}  // namespace render::dom
