// The aircraft data of the installation: weight and balance (cfg/AIRCRAFT.QXD),
// maintenance items (cfg/MAINT.QXD), checklists (cfg/CHKLST.QXD) and the
// aircraft picture (cfg/AIRCRAFT.QXB), with the in-memory stores the CHECK
// screen pages read and edit, and the date texts of the maintenance items.
#pragma once
#include <cstdint>

constexpr int kWbStations = 12;
constexpr int kMaintItems = 12;
constexpr int kChecklists = 20;
constexpr int kChecklistStrings = 13;  // the title, then lines 1 to 12
constexpr int kAircraftText = 96;

// The aircraft record of weight and balance.
struct WB_CONFIG {
    char aircraft[kAircraftText];
    float designCgLower;   // CG range, length units
    float designCgUpper;
    int32_t cgLowerX;      // screen x of the two CG limits on the picture
    int32_t cgUpperX;
    int32_t maxGrossWeight;
    float liquidDensity;   // weight units per liquid unit; 0 not set
    char weightUnits[kAircraftText];  // "K..." means kilograms
    char lengthUnits[kAircraftText];
    char liquidUnits[kAircraftText];
};
// A station: 0 the empty aircraft, 1 the minimum fuel, 2 and up loadable.
struct WB_STATION {
    char desc[kAircraftText];
    int32_t quantity;      // weight of a solid, liquid units of a liquid
    float length;          // the arm
    char type[kAircraftText];  // "L..." a liquid
    int32_t x, y;          // where the value is printed on the picture
};
struct MAINT_ITEM {
    char desc[kAircraftText];
    char lastDate[kAircraftText];  // MM/DD/YYYY
    float lastTach;        // tach hours at the last sign-off
    int32_t interval;      // days or tach hours
    char units[kAircraftText];  // "T..." tach hours, "D..." days
};

extern WB_CONFIG G_wbConfig;
extern WB_STATION G_wbStations[kWbStations];
extern int32_t G_wbStationCount;
extern MAINT_ITEM G_maintItems[kMaintItems];
extern int32_t G_maintCount;
extern char G_checklists[kChecklists][kChecklistStrings][kAircraftText];

// Loaders (at start, in the order checklists, aircraft, maintenance, and after
// a file transfer) and writers; LoadChecklistFile, LoadAircraftFile and
// LoadMaintFile are declared in setup/setup.h for the core.
void WriteAircraftFile();
int32_t WriteMaintFile();
// cfg/AIRCRAFT.QXB into the picture texture (on opening weight and balance).
void LoadAircraftPicture();

// A date of three numbers with "/", "-" or "." between them becomes
// MM/DD/YYYY in place; anything else stays as it is.
void NormaliseDate(char* text);
// -1 when the MM/DD/YYYY date lies before today, else 1.
int32_t CompareDateToToday(const char* text);
// Adds days to an MM/DD/YYYY date in place: 0, or -1 with the text unchanged.
int32_t AddDaysToDate(char* text, int32_t days);

// ---- Aircraft type defaults (cfg/WBDEF.QXZ) -------------------------------

// The archive's type list: entry 0 is "Type Not Selected" with no folder.
constexpr int kAircraftTypes = 50;
constexpr int kAircraftTypeText = 80;
struct AIRCRAFT_TYPE_LIST {
    char names[kAircraftTypes][kAircraftTypeText];  // display names
    char dirs[kAircraftTypes][kAircraftTypeText];   // folders in the archive
    int32_t count;     // entries that can be chosen (1 once read)
    int32_t selected;  // the page's choice
};
extern AIRCRAFT_TYPE_LIST G_aircraftTypes;
// The defaults update: 0 idle, 1 start, 2 waiting for tar, 3 moving the files.
struct AIRCRAFT_DEFAULTS {
    int32_t state;
    int32_t pid;      // tar's
    int32_t spinner;  // 0 or 1
};
extern AIRCRAFT_DEFAULTS G_aircraftDefaults;

// Unpacks QXSFLIST.QXF from the archive into /home/root/temp and reads the
// type list: 0 when read (also without types), -1 when tar could not be
// started or the list could not be opened.
int32_t LoadAircraftTypeList();
// Reads the unpacked /home/root/temp/QXSFLIST.QXF into G_aircraftTypes: 0, or
// -1 when it cannot be opened (the list then holds "Type Not Selected" alone).
int32_t ReadAircraftTypeList();
// One step of the defaults update for entry type: 0, or -1 on an error.
int32_t ApplyAircraftDefaults(int32_t type);
// A type's folder as tar and the moves may use it: letters, digits, blank,
// "_", "-" and "."; not starting with "-", not "." or "..", and short enough
// that "<folder>/AIRCRAFT.QXB" fits tar's 40-character argument.
bool AircraftTypeDirValid(const char* dir);
// The EGT, TIT and CHT instruments the engine type has switched on, the
// others off (their ENABLE in G_instLimits).
void ApplyEngineTypeSwitches(int32_t engineType);
// Set-up page 10 back to its state at program start.
void ResetAircraftInfoState();
