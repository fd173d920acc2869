// The texts of the unit's versions and addresses that do not change during a
// run, gathered once at start-up, and how the operating-system text is made of
// the kernel's version string. The start-up log, the flight-data export's
// header and the about page show them.
#pragma once
#include <cstddef>

// Version texts by index, 80 characters each: 0 serial number, 6 IP address,
// 7 file-system version, 8 OS version.
constexpr int kVersionSerial = 0, kVersionIp = 6, kVersionFs = 7, kVersionOs = 8;
constexpr int kVersionTexts = 9;
constexpr size_t kVersionTextSize = 80;
extern char G_versionText[kVersionTexts][kVersionTextSize];
// Gathers them: serial number, the unit's own display-link address, the
// file-system version from the version file and the operating-system version
// from the kernel.
void InitVersionInfo();

// The operating-system text of a kernel version string such as
// "#1 PREEMPT Mon Nov 2 10:20:30 UTC 2015": without its first character, split
// at blanks, "t1 (t4 t5 t8)" -> "1 (Nov 2 2015)". Missing tokens are empty;
// without a first token the text is empty.
void OsVersionText(const char* kernelVersion, char* out, size_t size);
