#pragma once

#include <cstdint>

namespace game {

// One bought lotto ticket, kept by global until a day change settles it.
class LotteryTicket {
public:
    LotteryTicket() = default;
    LotteryTicket(int size, int tier, int64_t price) : ticket_size(size), ticket_tier(tier), ticket_price(price) {}
    int get_ticket_size() const { return ticket_size; }
    void set_ticket_size(int size) { ticket_size = size; }
    int get_ticket_tier() const { return ticket_tier; }
    void set_ticket_tier(int tier) { ticket_tier = tier; }
    int64_t get_ticket_price() const { return ticket_price; }
    void set_ticket_price(int64_t price) { ticket_price = price; }

private:
    int ticket_size = 0;  // 1 small, 2 medium, 3 large
    int ticket_tier = 0;  // the reward tier of the offer it came from
    int64_t ticket_price = 0;
};

}  // namespace game
