// The value setters of the knob functions, that every source of a change
// (knobs, display link, control head, bug synchronisation) goes through. Their
// limits are in ui/knobs.h. Main loop only.
#pragma once
#include <cstdint>

// Value setters: absolute non-zero sets the value, zero steps it by a relative
// knob count. Each clamps or wraps and keeps the settings record's copy (the dim
// level on line power is saved at once, the others with the next save); none
// broadcasts (the callers do).
void SetDim(int32_t value, int absolute);
void SetBaro(int32_t value, int absolute);
void SetHdgBug(int32_t value, int absolute);
void SetSpdBug(int32_t value, int absolute);
void SetMinimums(int32_t value, int absolute);
void SetAltBug(int32_t value, int absolute);
void SetVsBug(int32_t value, int absolute);
void SetCourse(int32_t value, int absolute);
