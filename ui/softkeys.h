// The softkey bar: the bottom 20 pixels of the screen with the five softkey
// labels, one or two knob labels, the bar's marks (data store, card, recorder,
// battery), the knobs' pop-up function lists, and, drawn with it every frame,
// the plain messages and the active confirmation. Main loop only.
#pragma once
#include <cstdint>

#include "grl2/lists.h"

// Labels by number: 1-5 the softkeys, 6 knob 0 (G_knobRight), 7 knob 1
// (G_knobLeft); 0 unused. A cell holds 16 characters; a text of 16 or more is
// stored without a terminator, so every reader takes at most 16 characters.
constexpr int kSoftkeyLabels = 8;
constexpr int kSoftkeyLabelLen = 16;
extern char G_softkeyLabels[kSoftkeyLabels][kSoftkeyLabelLen];

// Set to 1 by anything that changes what a softkey label shows; the page
// dispatcher then calls UpdateSoftkeys before the next DrawSoftkeyBar.
extern int32_t G_softkeyRefresh;

// The bar's rectangle; its text row starts at y 464.
extern const GRL2_RECT G_softkeyBarRect;
constexpr float kSoftkeyTextY = 464.0f;
constexpr float kSoftkeyTextSize = 15.0f;

// Texts of the knob functions in the pop-up list (" DIM " ...), by function.
extern const char* const G_knobFuncNames[32];

// Copies at most 16 characters of text into label n (1..7).
void SetSoftkeyLabel(int n, const char* text);
// Formats into label n with a 16-byte limit (at most 15 characters).
void FormatSoftkeyLabel(int n, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Rebuilds the labels for G_pageId: the fixed ones of the start-up screen and
// the set-up mode here, those of the pages of the menu tree and the CHECK
// screens by the menus (G_uiHooks.menuLabels, ui/toolkit_hooks.h: by G_menuPath and
// the state they show, and the knob labels).
void UpdateSoftkeys();
// Draws the bar, the knob lists, the messages and the active confirmation into
// the per-frame lists G_drawList3, G_fontList3 (G_drawList4, G_fontList4 for
// the knob lists); every frame.
void DrawSoftkeyBar();
// The pop-up function list of knob 0 or 1.
void DrawKnobFunctionList(int32_t knobNum);
// The white line above the bar, into G_drawList (static layer).
void DrawSoftkeySeparator();
