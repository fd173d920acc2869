// The program's software version and build date, as the start-up log, the
// start-up screen, the about page and the data-log export show them.
#pragma once

constexpr int kSwMajor = 8, kSwMinor = 8, kSwBuild = 35;
constexpr const char* kSwSuffix = "";
constexpr const char* kSwBuildDate = "Nov 16 2015";
