#pragma once

#include <cstdint>

#include "engine/Node.h"

namespace platform {
class Console;
}

namespace game {

// A self-test of number-to-text conversion and comma_sep: when built it adds up the decimal lengths of
// 0 to 999,999 and prints the total ("5,888,890").
class NumberCounter : public engine::Node {
public:
    static constexpr int64_t END = 1000000;

    explicit NumberCounter(platform::Console& console) : Node("number_counter"), _console(console) {}
    std::string_view type_name() const override { return "NumberCounter"; }

    static int64_t count_digits(int64_t end);

protected:
    void _ready() override;

private:
    platform::Console& _console;
};

}  // namespace game
