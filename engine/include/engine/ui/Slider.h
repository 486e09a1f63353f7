#pragma once

#include <cstdint>

#include "engine/Signal.h"
#include "engine/ui/Control.h"

namespace engine {

// A whole-number range control. Its value always lies in [min, max] (min wins if max < min), and every
// change of the value, by the player or by code, emits value_changed with the new value.
class Slider : public Control {
public:
    explicit Slider(std::string_view name = "Slider", int64_t min = 0, int64_t max = 100, int64_t value = 0);
    std::string_view type_name() const override { return "Slider"; }

    int64_t min() const { return _min; }
    int64_t max() const { return _max; }
    int64_t value() const { return _value; }
    void set_min(int64_t min);
    void set_max(int64_t max);
    void set_value(int64_t value);
    bool editable() const { return _editable; }
    void set_editable(bool editable);
    bool is_disabled() const override { return !_editable; }

    Signal<int64_t> value_changed;

private:
    void _clamp_and_emit(int64_t wanted);
    int64_t _min, _max, _value;
    bool _editable = true;
};

}  // namespace engine
