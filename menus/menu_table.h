// The softkey menu tree of the flight pages, written once: a record per menu
// path holds, for each of the five softkeys, its label, the condition under
// which it shows and what the key does. The screen-event router takes its
// actions from here and the softkey labels their texts, so the two cannot
// disagree. The branches keep their records next to their actions: the top
// level, timer, clock, engine and fuel in menus/router.cpp, settings, autopilot
// and the configuration overlays in menus/menus_settings.cpp, the map in
// menus/menus_map.cpp.
#pragma once
#include <cstdint>
#include <span>

// The menu paths that the menus' own code compares or sets outside the table:
// the autopilot's LATERAL and VERTICAL gain menus, the PAGE CONFIG and KNOB
// CONFIG overlays (the shared paths are named in records/menu.h).
constexpr int32_t kMenuApLateral = 4522, kMenuApVertical = 4523, kMenuPageConfig = 4225, kMenuKnobConfig = 42254;

namespace menu {

// Sets softkey label n (1..7) from the state it shows.
using LabelFn = void (*)(int n);
using CondFn = bool (*)();
// held: 1 for the held events (key + 16).
using ActionFn = void (*)(int32_t held);

// One softkey at one path. The label is `text`, or, with `on`, `text` while
// on() holds and `offText` otherwise, or whatever `label` sets. While `shows`
// is given and does not hold, the label is `blank` and the key does nothing,
// unless `actsBlank` lets it act all the same.
struct Softkey {
    const char* text = nullptr;
    CondFn on = nullptr;
    const char* offText = nullptr;
    LabelFn label = nullptr;
    CondFn shows = nullptr;
    const char* blank = nullptr;
    ActionFn action = nullptr;  // none: the key does nothing
    bool actsBlank = false;
};

constexpr int kMenuSoftkeys = 5;

struct MenuPath {
    int32_t path;
    Softkey keys[kMenuSoftkeys];  // softkeys 1..5
    // Softkeys 2 to 5 show the top level's labels and do nothing.
    bool topLevelLabels = false;
    // The knob-0 label (cell 6) while knob 0 has no function: what a push
    // does here; none: an empty label.
    LabelFn knob0 = nullptr;
};

// The record of a flight-page menu path; nullptr for a path without one.
const MenuPath* FindMenuPath(int32_t path);
// The records of each branch, in the order of the menu tree.
std::span<const MenuPath> CoreMenus();
std::span<const MenuPath> SettingsMenus();
std::span<const MenuPath> MapMenus();

// Softkey label n (1..5) as `key` shows it now.
void ShowSoftkeyLabel(int n, const Softkey& key);
// Runs the key's action when it has one and may act now.
void PressSoftkey(const Softkey& key, int32_t held);

}  // namespace menu
