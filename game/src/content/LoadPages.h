#pragma once

#include "game/content/JsonReader.h"
#include "game/content/PagesContent.h"

namespace game {

// pages.json: the info, credits, guide, feedback and profile texts and the list of titles.
bool load_pages(const DataValue& root, JsonReader& r, PagesContent& out);

}  // namespace game
