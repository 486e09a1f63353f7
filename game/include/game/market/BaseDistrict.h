#pragma once

#include <cstdint>
#include <string>

#include "engine/Ui.h"
#include "game/content/Content.h"
#include "game/run/RunScreens.h"

namespace game {

class BaseItem;

// The market list with its title and the item level: as the net value passes each threshold the
// window of shown rows slides one place, and the retired row's stock is sold.
class BaseDistrict : public District {
public:
    BaseDistrict(const Content& content, std::string title);
    std::string_view type_name() const override { return "BaseDistrict"; }

    static constexpr int64_t RAISE_ABOVE[4] = {25000, 75000, 250000, 1000000};
    static constexpr int64_t LOWER_BELOW[4] = {0, 10000, 25000, 50000};
    static constexpr int MAX_LEVEL = 4;

    const int num_of_visible_items;
    // How far the window of rows has slid: the run's, which the rows follow.
    int item_level() const;

private:
    engine::VBoxContainer* item_container = nullptr;  // "ItemContainer"
    engine::Label* district_name = nullptr;           // "DistrictName"

public:
    void set_name(std::string new_name);
    const std::string& title() const;  // the name set last
    void check_level() override;
    void raise_level();
    void lower_level() {}  // a fall in net value keeps the level
    void reset_items();
    // The run is finished: the level counts from none again; the rows stay until the next run resets them.
    void finish_run();
    BaseItem* row(int position) const;

protected:
    void _ready() override;
};

}  // namespace game
