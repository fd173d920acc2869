// What the screen toolkit needs of the menus and pages above it, which it
// cannot know: the labels of the pages that follow the menu tree, one page's
// step of the layout and the YES action of each navigation and autopilot-mode
// prompt. Each layer fills its own entries at start from the hook list
// (app/hook_list.h): the menus the labels, the engine pages the gauge
// placement, the map navigation two prompts, the navigation data two, the
// autopilot its mode prompt and the map pages the flight-plan prompts. An
// entry nobody installed is null, and the toolkit then does what it does with
// nothing above it (no label, no step, no action).
#pragma once
#include <cstdint>

#include "ui/messages.h"

struct UI_HOOKS {
    // The softkey and knob labels of a page that follows the menu tree or of a
    // CHECK screen (UpdateSoftkeys hands those pages on to it).
    void (*menuLabels)(int32_t page);
    // Page 5 with the engine installed: the trim and flap gauges placed once
    // the regions are built, before the lists are pushed (InitScreenConfig).
    void (*placeTrimFlap)();
    // The YES action of each navigation prompt, by its kind (PROMPT_...,
    // PromptChange); an empty one answers nothing.
    MSG_ACTION promptYes[kPromptKinds];
};
extern UI_HOOKS G_uiHooks;
