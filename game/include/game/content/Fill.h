#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace game {

// Puts values into the {name} slots of a text from data/; a slot with no value stays as written.
std::string fill(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace game
