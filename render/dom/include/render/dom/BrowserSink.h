#pragma once

#include <string>
#include <vector>

#include "render/dom/DomSink.h"

namespace render::dom {

// Edits the page through dom.js (linked as a pre-js). Texts always go in as text, never as mark-up.
// The edits of one update are queued here and handed over in one call at flush: a list of a hundred
// rows is thousands of edits, and each call across to the page costs more than the edit itself.
class BrowserSink : public DomSink {
public:
    // container_id: the id attribute of the element the root's element goes into.
    explicit BrowserSink(const char* container_id);
    void create(uint64_t id, ElementKind kind) override;
    void place(uint64_t id, uint64_t parent, uint64_t before) override;
    void remove(uint64_t id) override;
    void rekey(uint64_t from, uint64_t to) override;
    void copy(uint64_t from, const std::vector<std::pair<uint64_t, uint64_t>>& ids, std::string_view path) override;
    void set_text(uint64_t id, Text what, std::string_view value) override;
    void set_flag(uint64_t id, Flag what, bool on) override;
    void set_number(uint64_t id, Number what, double value) override;
    void set_spans(uint64_t id, const std::vector<engine::TextSpan>& spans) override;
    void set_style(uint64_t id, const engine::Style& style) override;
    void set_tabs(uint64_t id, const std::vector<std::string>& titles, int current) override;
    void flush() override;

private:
    void _op(double code, uint64_t id);
    void _string(std::string_view s);

    std::vector<double> _ops;  // op code, id, then its numbers; a text is its offset and length in _bytes
                               // (the length negative for one not plain ASCII)
    std::string _bytes;
    bool _ascii = true;  // every byte of _bytes is below 128
};

}  // namespace render::dom
