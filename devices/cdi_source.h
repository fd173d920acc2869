// Which navigation-source record feeds the course pointer (CDI) and the
// bearing pointer, and what it shows: read by the instruments, the autopilot
// and the serial outputs.
#pragma once
#include <cstdint>

#include "devices/navdata.h"

// Source kinds returned here.
constexpr int32_t kSrcKindNone = 0, kSrcKindGps = 1, kSrcKindNav = 2;

// The kind a record shows: GPS for kind 1 or a GNAV showing its GPS part, NAV
// for kind 2 or a GNAV showing its NAV part, else none (also for null).
int32_t NavSourceKind(const NAV_SOURCE* src);
// The record selected for the CDI (crsSel 0..3) or null, and its kind.
int32_t GetCdiSource(NAV_SOURCE** out);
int32_t GetCdiSourceKind();
// The same for the bearing pointer (brgSel).
int32_t GetBrgSource(NAV_SOURCE** out);
int32_t GetBrgSourceKind();
