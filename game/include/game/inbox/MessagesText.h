#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace game {

// The inbox's text store: the named lists the scheduled senders draw their bodies from. Read only.
class MessagesText : public engine::Node {
public:
    explicit MessagesText(std::map<std::string, std::vector<std::string>> lists) : Node("MessagesText"), _lists(std::move(lists)) {}
    std::string_view type_name() const override { return "MessagesText"; }

    // The list of that name; empty when there is none.
    const std::vector<std::string>& list(const std::string& name) const;
    const std::vector<std::string>& mom() const { return list("mom"); }
    const std::vector<std::string>& spam() const { return list("spam"); }
    const std::vector<std::string>& no_harmony() const { return list("no_harmony"); }
    const std::vector<std::string>& craigbay() const { return list("craigbay"); }
    const std::vector<std::string>& thug_threats() const { return list("thug_threats"); }
    const std::vector<std::string>& hacker_threats() const { return list("hacker_threats"); }

private:
    const std::map<std::string, std::vector<std::string>> _lists;
};

}  // namespace game
