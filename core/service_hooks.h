// What the settings and clock services need of the subsystems above them. The
// program's top installs these at start; a hook left empty is skipped (tools
// and the tests of the services alone).
#pragma once
#include <cstdint>

struct SERVICE_HOOKS {
    // The year of the clock, for the magnetic model (at start and whenever the
    // clock is set).
    void (*clockYear)(int32_t year);
    // The clock was set more than five minutes away from the system time (the
    // weather servers restart on it).
    void (*clockJump)();
    // A line drawn on the screen while the program starts (the end of a
    // settings upgrade).
    void (*startupText)(const char* text);
};
extern SERVICE_HOOKS G_serviceHooks;
