// The texts of the unit's versions and addresses that do not change during a
// run (G_versionText, setup/setup.h), and how the operating-system text is
// made of the kernel's version string.
#pragma once
#include <cstddef>

// Version texts by index.
constexpr int kVersionSerial = 0, kVersionIp = 6, kVersionFs = 7, kVersionOs = 8;
constexpr size_t kVersionTextSize = 80;

// The operating-system text of a kernel version string such as
// "#1 PREEMPT Mon Nov 2 10:20:30 UTC 2015": without its first character, split
// at blanks, "t1 (t4 t5 t8)" -> "1 (Nov 2 2015)". Missing tokens are empty;
// without a first token the text is empty.
void OsVersionText(const char* kernelVersion, char* out, size_t size);
