#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ui/Control.h"
#include "engine/ui/Label.h"

namespace render::dom {

// The element an engine control becomes. Chosen by what the node is, never by its name.
enum class ElementKind : uint8_t {
    Node,     // not drawn; its children show as if they were its parent's
    Control,  // a plain box
    Label,
    RichText,
    Button,
    LinkButton,
    CheckBox,
    Slider,
    LineEdit,
    TextEdit,
    VBox,
    HBox,
    Grid,
    Center,
    Scroll,
    Tabs,
    Panel,
    Texture,
    Popup,
    Sparkline,
};

enum class Flag : uint8_t { Hidden, Disabled, Checked, Secret };
enum class Number : uint8_t { Min, Max, Value, Scroll, Columns, MaxLength };
enum class Text : uint8_t { Caption, Placeholder, Variant, Texture, Name, Path, Reason, Points };

// Where the renderer's edits go: the page's DOM in the browser, a recorder in tests. Ids are node ids;
// id 0 is the page's own container.
class DomSink {
public:
    virtual ~DomSink() = default;
    virtual void create(uint64_t id, ElementKind kind) = 0;
    // Puts the element under parent, just before the element `before` (0: at the end).
    virtual void place(uint64_t id, uint64_t parent, uint64_t before) = 0;
    // Takes the element and everything inside it off the page.
    virtual void remove(uint64_t id) = 0;
    // The element of a removed node now stands for the new node `to` (the same kind, where it is until
    // placed): a list refilled with rows of the same make keeps its elements.
    virtual void rekey(uint64_t from, uint64_t to) = 0;
    // A copy of the built element `from` and everything inside it, off the page: each (source, copy)
    // pair names an element of the source and the id its copy stands for. Every copied element's path
    // is `path` followed by what its source's path has after the source's own path.
    virtual void copy(uint64_t from, const std::vector<std::pair<uint64_t, uint64_t>>& ids, std::string_view path) = 0;
    virtual void set_text(uint64_t id, Text what, std::string_view value) = 0;
    virtual void set_flag(uint64_t id, Flag what, bool on) = 0;
    virtual void set_number(uint64_t id, Number what, double value) = 0;
    virtual void set_spans(uint64_t id, const std::vector<engine::TextSpan>& spans) = 0;
    virtual void set_style(uint64_t id, const engine::Style& style) = 0;
    virtual void set_tabs(uint64_t id, const std::vector<std::string>& titles, int current) = 0;
    // The end of one update's edits: a sink that queues them applies them now.
    virtual void flush() {}
};

}  // namespace render::dom
