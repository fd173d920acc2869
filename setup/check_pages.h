// The CHECK screen's sub-pages: checklists, maintenance, weight and balance
// with its configuration, and the about page; their state and static handles.
#pragma once
#include <cstdint>

#include "records/setup_mode.h"

// Changes of the static parts in G_drawList2 by their handle index; an
// index whose handle is not built yet is left alone.
void CheckHandleShow(int index, bool shown);
void CheckHandleMove(int index, float x, float y);
void CheckHandleColour(int index, int colour);

// Jump handles of the twelve red row bars of the maintenance list.
extern int32_t G_checkRowBars[12];
// Appends the CHECK screen's static groups to G_drawList2 and the picture
// quad to G_fontList.
void BuildCheckStatic();

// Checklist G_checkPage (0-19) with the status column.
void ChecklistPageDraw();

// Maintenance: the selected item and the notice box (kind 0 none, 1 "NO SD
// CARD", 2 "ARE YOU SURE?").
struct MAINT_NOTICE {
    int32_t kind;
    uint32_t start;     // tick, 0 not shown
    uint32_t duration;  // ticks
};
extern int32_t G_maintSel;
extern MAINT_NOTICE G_maintNotice;
void MaintenancePage(int32_t event);

// Weight and balance (sub-page 21) and its configuration (22).
extern int32_t G_wbSel;
extern int32_t G_wbCfgSel;
extern int32_t G_wbCfgField;
void WbPage(int32_t event);
void WbConfigPage(int32_t event);
void PrepareWbStatic();

// The about page (sub-page 23).
void AboutPage();
