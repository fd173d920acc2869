// The lookup of the menu records and the two readers of a softkey record: its
// label and its action.
#include "ui/menu_table.h"

#include <initializer_list>

#include "ui/softkeys.h"

namespace menu {

const MenuPath* FindMenuPath(int32_t path) {
    for (const std::span<const MenuPath> branch : {CoreMenus(), SettingsMenus(), MapMenus()})
        for (const MenuPath& m : branch)
            if (m.path == path) return &m;
    return nullptr;
}

void ShowSoftkeyLabel(int n, const Softkey& key) {
    if (key.shows != nullptr && !key.shows())
        SetSoftkeyLabel(n, key.blank);
    else if (key.label != nullptr)
        key.label(n);
    else if (key.on != nullptr)
        SetSoftkeyLabel(n, key.on() ? key.text : key.offText);
    else
        SetSoftkeyLabel(n, key.text);
}

void PressSoftkey(const Softkey& key, int32_t held) {
    if (key.action == nullptr) return;
    if (key.shows != nullptr && !key.actsBlank && !key.shows()) return;
    key.action(held);
}

}  // namespace menu
