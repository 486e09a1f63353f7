#pragma once

#include <string>
#include <vector>

#include "game/content/InboxContent.h"
#include "game/inbox/Sender.h"

namespace game {

// Sends a race invitation every `frequency` day sequences. Its invitations reach the inbox's queue
// through send_message; pass_day itself returns none.
class SenderHorseRacing : public Sender {
public:
    SenderHorseRacing(MessageTemplate message_object, const RaceContent& content);
    std::string_view type_name() const override { return "SenderHorseRacing"; }

    const int frequency;  // day steps between invitations
    const int delay;      // at most, before the first

    std::vector<std::unique_ptr<BaseMessage>> pass_day() override;
    void send_invitation();

    // The countdown and the order the horses were last shuffled into (the next shuffle starts from it).
    platform::Json save_run() const override;
    bool load_run(const platform::Json& part, bool apply) override;

protected:
    void restart_schedule() override;

private:
    std::vector<std::string> horse_names;  // in the order of the last shuffle
};

}  // namespace game
