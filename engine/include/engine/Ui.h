#pragma once

// Every control of the model, for screens that build many of them.
#include "engine/ui/Button.h"
#include "engine/ui/Color.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Control.h"
#include "engine/ui/FadedQuestion.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/Popup.h"
#include "engine/ui/Slider.h"
