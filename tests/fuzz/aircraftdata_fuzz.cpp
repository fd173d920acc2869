// The aircraft data files as the program reads them: CHKLST.QXD, AIRCRAFT.QXD
// and MAINT.QXD, the last two written back and read again as a SAVE or a
// sign-off does, and the date texts of the maintenance items. The first byte
// chooses the file (or a bare date text); the rest is its text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "setup/aircraft_data.h"
#include "setup/setup.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/messages.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Terminated(const char* text) { return std::memchr(text, '\0', kAircraftText) != nullptr; }

// Every date routine on a text, inside a field of the store's size.
void Dates(const char* text, int32_t days) {
    char field[kAircraftText];
    std::memcpy(field, text, sizeof field);
    field[sizeof field - 1] = '\0';
    NormaliseDate(field);
    Check(Terminated(field));
    CompareDateToToday(field);
    char before[kAircraftText];
    std::memcpy(before, field, sizeof before);
    if (AddDaysToDate(field, days) != 0) Check(std::memcmp(before, field, sizeof field) == 0);
    Check(Terminated(field));
    CompareDateToToday(field);
}

void CheckStores() {
    Check(G_wbStationCount >= 0 && G_wbStationCount <= kWbStations);
    Check(G_maintCount >= 0 && G_maintCount <= kMaintItems);
    for (const WB_STATION& st : G_wbStations) Check(Terminated(st.desc) && Terminated(st.type));
    for (const MAINT_ITEM& item : G_maintItems) Check(Terminated(item.desc) && Terminated(item.lastDate));
    for (auto& list : G_checklists)
        for (auto& line : list) Check(Terminated(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    ResetMessageState();
    fuzz::Reader in(data, size);
    const uint8_t which = in.Byte() % 4;
    G_dateTime.year = in.Le16() % 10000;
    G_dateTime.month = in.Byte() % 13;
    G_dateTime.day = in.Byte() % 32;
    const int32_t days = static_cast<int32_t>(in.Le32());
    size_t textLen = 0;
    const uint8_t* text = in.Rest(&textLen);
    switch (which) {
        case 0:
            fuzz::WriteFile("cfg/CHKLST.QXD", text, textLen);
            LoadChecklistFile();
            break;
        case 1: {
            fuzz::WriteFile("cfg/AIRCRAFT.QXD", text, textLen);
            LoadAircraftFile();
            const int32_t count = G_wbStationCount;
            WriteAircraftFile();
            LoadAircraftFile();
            // A file written back holds the stations it was read with, or
            // stays as it was.
            Check(G_wbStationCount == count);
            break;
        }
        case 2: {
            fuzz::WriteFile("cfg/MAINT.QXD", text, textLen);
            LoadMaintFile();
            const int32_t count = G_maintCount;
            WriteMaintFile();
            LoadMaintFile();
            Check(G_maintCount == count);
            for (int i = 0; i < G_maintCount; ++i) Dates(G_maintItems[i].lastDate, G_maintItems[i].interval);
            break;
        }
        default: {
            char date[kAircraftText] = {};
            std::memcpy(date, text, textLen < sizeof date - 1 ? textLen : sizeof date - 1);
            Dates(date, days);
            break;
        }
    }
    CheckStores();
    return 0;
}
