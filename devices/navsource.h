// Read-only accessors of the navigation-source records for the instruments,
// the autopilot, the outputs and the map: which record feeds the course
// pointer (CDI) and the bearing pointer, what it shows, and its course,
// bearing, deviations, flags and texts ready for display. Nothing here writes
// G_Nav.
#pragma once
#include <cstddef>
#include <cstdint>

#include "devices/cdi_source.h"
#include "devices/navdata.h"
#include "records/navphase.h"

// Palette indexes of the course pointer by source kind.
constexpr int32_t kCdiColorGps = 17, kCdiColorNav = 5, kCdiColorNone = 21;

// nameIdx of an assigned record, else 13 (NONE).
int32_t GetSourceNameIndex(const NAV_SOURCE* src);
// The next value of the record's kind in the key router's cycle of what a
// source shows: GNAV none -> GPS -> NAV -> GNAV -> none, GPS none -> GPS ->
// none, NAV none or GPS -> NAV -> none.
int32_t GetSourceClass(const NAV_SOURCE* src);

// Flags of the CDI record (0 without one).
int32_t CdiLatValid();
int32_t CdiVertPresent();
int32_t CdiVertValid();
int32_t CdiToFlag();
int32_t CdiFromFlag();
// The bearing record's bearing is usable.
int32_t BrgValid();

// Values.
int32_t GetCdiColor();
float GetCdiCourse();                     // degrees
float GetBrgBearing();                    // degrees
float GetCdiLatDev();                     // percent of full scale, -120..120
float GetCdiVertDev();                    // percent of full scale, -120..120

// Texts, each into a caller buffer as snprintf writes it.
void GetCdiSourceName(char* text, size_t size);
void GetBrgSourceName(char* text, size_t size);
void FormatCdiCourse(char* text, size_t size);
void FormatBrgBearing(char* text, size_t size);
void FormatHdgBug(char* text, size_t size);
void FormatNavFreq(char* text, size_t size);
void FormatWptDistance(char* text, size_t size);
// Writes the phase label ("ENR", "TRM", "LPV", ...) and returns the CDI full
// scale in nautical miles.
float GetCdiApproachText(char* text, size_t size);
// "GP", "VS", "GS" or " ".
void GetCdiVertLabel(char* text, size_t size);
// The approach mode of an approach flag byte, in a static buffer.
const char* ApproachModeText(uint8_t flags);
