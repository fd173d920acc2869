// The lookup of the menu records and the action of a softkey record (its label
// is read in ui/softkeys.cpp).
#include "menus/menu_table.h"

#include <initializer_list>

namespace menu {

const MenuPath* FindMenuPath(int32_t path) {
    // The label pass asks for the path the key just chose, twice: keep the
    // last record found (main loop only).
    static const MenuPath* last = nullptr;
    if (last != nullptr && last->path == path) return last;
    for (const std::span<const MenuPath> branch : {CoreMenus(), SettingsMenus(), MapMenus()})
        for (const MenuPath& m : branch)
            if (m.path == path) return last = &m;
    return nullptr;
}

void PressSoftkey(const Softkey& key, int32_t held) {
    if (key.action == nullptr) return;
    if (key.shows != nullptr && !key.actsBlank && !key.shows()) return;
    key.action(held);
}

}  // namespace menu
