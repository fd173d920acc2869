// The aircraft type list as unpacked from the defaults archive, and the check
// of its folder names. Every entry read must be terminated inside its field,
// the count must stay within 1..50 with entry 0 "Type Not Selected", and a
// folder the check passes must be a plain relative name that tar cannot take
// for an option.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"
#include "setup/aircraft_data.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    PlatformMakeDirs("/home/root/temp");
    fuzz::WriteFile("/home/root/temp/QXSFLIST.QXF", data, size);
    ReadAircraftTypeList();
    const AIRCRAFT_TYPE_LIST& l = G_aircraftTypes;
    if (l.count < 1 || l.count > kAircraftTypes) abort();
    if (std::strcmp(l.names[0], "Type Not Selected") != 0 || l.dirs[0][0] != '\0') abort();
    for (int i = 0; i < kAircraftTypes; ++i) {
        if (strnlen(l.names[i], kAircraftTypeText) >= kAircraftTypeText) abort();
        if (strnlen(l.dirs[i], kAircraftTypeText) >= kAircraftTypeText) abort();
        if (i >= 1 && i < l.count && (l.names[i][0] == '\0' || l.dirs[i][0] == '\0')) abort();
        const char* d = l.dirs[i];
        if (AircraftTypeDirValid(d) &&
            (d[0] == '-' || std::strchr(d, '/') != nullptr || std::strcmp(d, "..") == 0 || std::strlen(d) > 27))
            abort();
    }
    return 0;
}
