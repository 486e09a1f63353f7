#include "engine/ui/Popup.h"

#include "engine/SceneTree.h"

namespace engine {

Popup::Popup(std::string_view name) : Control(name) { set_visible(false); }

void Popup::popup_centered() {
    about_to_show.emit();
    set_visible(true);
    // Re-opening an open popup still brings it to the top.
    if (tree()) tree()->push_modal(*this);
}

void Popup::_visibility_changed() {
    if (visible()) {
        if (tree()) tree()->push_modal(*this);
    } else {
        if (tree()) tree()->pop_modal(*this);
        popup_hide.emit();
    }
}

}  // namespace engine
