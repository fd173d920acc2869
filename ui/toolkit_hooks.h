// What the screen toolkit needs of the menus and pages above it. The toolkit
// knows no page, no driver and no menu: InstallUiHooks (menus/ui_hooks.h)
// fills this table and the region builders of G_regionBuilders (ui/screen.h)
// at start, from InstallServiceHooks (app/startup.cpp); the subsystems' tests
// install them the same way. Every entry starts as a stand-in that does
// nothing (no action, no label, no status), which is what the toolkit does
// with nothing above it; so callers call an entry without testing it.
#pragma once
#include <cstdint>

#include "core/netlink.h"
#include "ui/messages.h"

struct UI_HOOKS {
    // The knob actions of the menus (menus/knob_actions.h): the pages that take
    // the key events themselves (the CHECK screens, the flight-plan page, the
    // VP-X page) hand their knob turns, pushes and arrow keys on to these.
    void (*knobRotate)(int32_t knobNum);
    void (*knobPush)(int32_t knobNum);
    void (*knobPushAction)(int32_t knobNum);
    void (*auxKeyAction)(int32_t keyEvent);
    // A display-link event whose arguments are taken from the records
    // (NetSendEvent, menus/link_events.cpp).
    void (*netSendEvent)(NetEventCode code, int32_t flag);
    // The softkey and knob labels of a page that follows the menu tree or of a
    // CHECK screen (UpdateSoftkeys hands those pages on to it).
    void (*menuLabels)(int32_t page);
    // Page 5 with the engine installed: the trim and flap gauges placed once
    // the regions are built (InitScreenConfig).
    void (*placeTrimFlap)();
    // A card has become ready: the map database starts again from it.
    void (*cardReady)();
    // The YES action of each navigation prompt, by its kind (PROMPT_...,
    // PromptChange); an empty one answers nothing.
    MSG_ACTION promptYes[kPromptKinds];
};
extern UI_HOOKS G_uiHooks;
