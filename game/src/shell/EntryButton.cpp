#include "game/shell/EntryButton.h"

// EntryButton adds nothing to a button but its type, which renderers style as an entry heading.
