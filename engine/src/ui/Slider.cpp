/*
 * Keeps a whole-number value between two limits; set_value and changes to either limit go through
 * _clamp_and_emit.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

namespace engine {

Slider::Slider(std::string_view name, int64_t min, int64_t max, int64_t value)
    : Control(name), _min(min), _max(max), _value(std::max(min, std::min(max, value))) {}

void Slider::_clamp_and_emit(int64_t wanted) {
    // If _min exceeds _max, _min wins.
    int64_t v = std::max(_min, std::min(_max, wanted));
    if (v == _value) return;
    _value = v;
    _notify_changed();
    value_changed.emit(v);
}

void Slider::set_min(int64_t min) {
    if (min == _min) return;
    _min = min;
    _notify_changed();
    _clamp_and_emit(_value);
}

void Slider::set_max(int64_t max) {
    if (max == _max) return;
    _max = max;
    _notify_changed();
    // Lowering the maximum from 10 to 5 with a value of 8 sets the value to 5 and emits it; a
    // value already in range emits nothing.
    _clamp_and_emit(_value);
}

void Slider::set_value(int64_t value) { _clamp_and_emit(value); }

void Slider::set_editable(bool editable) {
    if (editable == _editable) return;
    _editable = editable;
    _notify_changed();
}

}  // namespace engine
