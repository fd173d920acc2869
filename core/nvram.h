// The settings record: every persistent user setting of the display in one
// 989-byte record, kept in two alternating files ("./qxsnvram1", "./qxsnvram2")
// with a CRC-32 over bytes 0..968, and exported as text to cfg/NVRAM.QXD.
//
// The layout is the file format and, for three of its blocks, the payload of
// display-link items: fields sit at fixed byte offsets, packed, little-endian.
// Every subsystem reads and writes the fields of G_NVRam in place (main thread
// only) and then calls WriteNVRam. Never take the address of a field: the
// record is packed, so copy the value out and back.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the settings record is stored as the little-endian bytes of NVRAM_RECORD");

#pragma pack(push, 1)
struct NVRAM_RECORD {
    // 0..147: system settings ("SysNV")
    int32_t majorRel;           // 0    version that last wrote the record
    int32_t minorRel;           // 4
    int32_t bugFix;             // 8
    int32_t adminUser;          // 12   administrator mode on
    uint8_t reserved16;         // 16
    uint8_t clockMode;          // 17   10 clock, 20 timer
    int8_t timeZone;            // 18   hours, -12..12
    uint8_t clockFormat;        // 19   0..2
    int32_t masterVolume;       // 20
    int32_t screenConfig;       // 24   current flight page 1..8
    int32_t serialDebugOn;      // 28
    int32_t dimLevel;           // 32   0..1000
    int32_t netDebugLogsOn;     // 36
    uint32_t screenEnable;      // 40   bit n: page n may be shown
    float lastLatitude;         // 44   degrees
    float lastLongitude;        // 48
    uint8_t reserved52[4];      // 52
    uint32_t knobFuncMask[2];   // 56   allowed functions of knob 0 and knob 1
    uint8_t apInitDone;         // 64
    uint8_t ccflBacklight;      // 65   1 CCFL panel, 0 LED
    uint8_t apPitchMode;        // 66   0/1 (SYSTEM key AP_PITCH_MODE)
    uint8_t systemType;         // 67   panel model 0..4 (SYSTEM key SYSTEM_TYPE)
    uint8_t reserved68;         // 68   lowered to 10 at start when above
    uint8_t reserved69;         // 69
    char icVersion[2];          // 70   I/O processor firmware, major and minor
    uint32_t bootCount;         // 72
    uint32_t serialNum;         // 76
    int32_t batTestSeconds;     // 80
    uint8_t systemMode;         // 84   0 NORMAL, 1 RECORD, 2 PLAYBACK, 3 GPS INSTRUMENTS, 4 simulation
    uint8_t reserved85[63];     // 85
    // 148..587: fuel and engine settings
    double galsUsed;            // 148
    double galsRem;             // 156
    int32_t enduranceSecs;      // 164  endurance at the current flow, seconds
    int32_t knobAdjust;         // 168
    char enduranceText[16];     // 172  the endurance as "%02d:%02d" (hours, minutes)
    int32_t fuelCompMode;       // 188  0..6
    uint8_t reserved192[120];   // 192
    // 312..459: engine times (display-link item 4; kept by the factory reset)
    float hobbsTime;            // 312  hours
    float tachTime;             // 316
    float todayTime;            // 320
    int32_t todayDate;          // 324
    float lastFlight;           // 328
    uint8_t reserved332[128];   // 332
    int32_t cylGaugeType;       // 460  0 "BAR", 1 "ENG"
    uint8_t reserved464[124];   // 464
    // 588..719: air-data settings (display-link item 6)
    int32_t airItemWord;        // 588
    int32_t oatUnits;           // 592  0 Fahrenheit, 1 Celsius
    int32_t windsGaugeOn;       // 596
    int32_t daltGaugeOn;        // 600
    uint8_t reserved604[4];     // 604
    int32_t tasGaugeOn;         // 608
    uint8_t reserved612[108];   // 612
    // 720..851: attitude, flight display, autopilot, synthetic vision (item 7)
    int32_t pitchAdj;           // 720  tenths of a degree, -300..300
    int32_t headingAdj;         // 724  -300..300
    int32_t ahrsDebug;          // 728
    int32_t targetType;         // 732
    int32_t rollScaleOn;        // 736
    int32_t headingOn;          // 740
    uint8_t reserved744[4];     // 744
    int32_t aoaGaugeOn;         // 748
    int32_t aoaDeclutterOn;     // 752
    int32_t rollAdj;            // 756  -50..50
    int32_t gMeterOn;           // 760
    int32_t gMeterMax;          // 764
    int32_t gMeterMin;          // 768
    uint8_t apVertMode;         // 772  0 OFFLINE, 4 ALTBUG, 5 VNAV, 6 VARM, 7 VFPL
    uint8_t apLatMode;          // 773  0 OFFLINE, 1 HDGBUG, 2 HNAV, 3 HARM
    uint8_t reserved774;        // 774
    uint8_t apMinSpd;           // 775  knots
    uint8_t apMaxSpd;           // 776
    uint16_t vsBug;             // 777  ft/min
    uint16_t apGains[20];       // 779  5 controllers x (integrator range, P, I, D)
    uint8_t reserved819;        // 819
    uint8_t svnAltMode;         // 820
    uint8_t svnFlags;           // 821  bit 0 synthetic vision, bit 1 terrain awareness
    uint8_t svnTawsMinSpd;      // 822  knots
    uint8_t slipSens;           // 823  0..2
    uint8_t reserved824[38];    // 824
    // 852..968: options, bugs, knob functions, timer, map weather
    uint8_t displayOpts;        // 862  bit 0 FD, 1 timer direction, 2 HITS, 3 round dials
    uint8_t mapOpts;            // 863  bit 2 PVT, 3 TURN SEL, 4 INTS, 6-7 units
    uint8_t navFlags;           // 864  bits 0, 1, 4, 5, 6 of the G_Nav flag byte
    uint8_t mapView;            // 865  bits 0-3 zoom, 4-5 orientation, 6 NXRD, 7 AIR
    uint8_t navSel;             // 866  bit 0 ENGINE, 1-3 crsSel, 4-6 brgSel
    uint8_t mapSrc;             // 867
    uint8_t mapGps;             // 868
    uint8_t serialCapture;      // 869  bit n: capture serial port n once
    uint8_t reserved870[5];     // 870
    int16_t baro;               // 875  thousandths of inHg, 27500..31500
    uint8_t shotStamp;          // 877
    uint8_t shotCount;          // 878
    uint8_t reserved879[4];     // 879
    int16_t hdgBug;             // 883  degrees
    int16_t altBug;             // 885  feet
    int16_t savedAltitude;      // 887  feet, 32767 none
    uint8_t reserved889;        // 889
    int16_t spdBug;             // 890  knots
    uint8_t reserved892[9];     // 892
    int16_t minsBug;            // 901  feet
    uint8_t knobFuncs;          // 903  low nibble knob 0, high nibble knob 1
    uint16_t timerPreset;       // 904  seconds
    uint8_t reserved906[3];     // 906
    uint8_t wxOpts;             // 909  bits 0-3 option, 4 LGHT, 5 WNDS, 6-7 source bits 0-1
    uint8_t wxOpts2;            // 910  bit 0: bit 2 of the map weather source
    uint8_t reserved911[58];    // 911
    // 969..988: storage trailer, outside the CRC
    uint32_t crc;               // 969  CRC-32 of bytes 0..968
    uint32_t writeCount;        // 973
    uint32_t errorCount;        // 977
    uint32_t eraseCount;        // 981
    uint32_t lastWriteTick;     // 985
};
#pragma pack(pop)

constexpr size_t kNVRamSize = 989;
constexpr size_t kNVRamCrcSize = 969;  // bytes 0..968 are covered by the CRC
static_assert(sizeof(NVRAM_RECORD) == kNVRamSize, "NVRAM_RECORD is 989 bytes");
static_assert(offsetof(NVRAM_RECORD, systemMode) == 84);
static_assert(offsetof(NVRAM_RECORD, galsUsed) == 148);
static_assert(offsetof(NVRAM_RECORD, hobbsTime) == 312);
static_assert(offsetof(NVRAM_RECORD, cylGaugeType) == 460);
static_assert(offsetof(NVRAM_RECORD, airItemWord) == 588);
static_assert(offsetof(NVRAM_RECORD, pitchAdj) == 720);
static_assert(offsetof(NVRAM_RECORD, apGains) == 779);
static_assert(offsetof(NVRAM_RECORD, displayOpts) == 862);
static_assert(offsetof(NVRAM_RECORD, baro) == 875);
static_assert(offsetof(NVRAM_RECORD, minsBug) == 901);
static_assert(offsetof(NVRAM_RECORD, wxOpts) == 909);
static_assert(offsetof(NVRAM_RECORD, crc) == kNVRamCrcSize);
static_assert(offsetof(NVRAM_RECORD, lastWriteTick) == 985);

// Blocks handled as a whole (display-link items, the factory reset).
constexpr size_t kNVEngineTimesOffset = 312, kNVEngineTimesSize = 148;
constexpr size_t kNVAirBlockOffset = 588, kNVAirBlockSize = 132;
constexpr size_t kNVAhrsBlockOffset = 720, kNVAhrsBlockSize = 132;

// systemMode values.
enum : uint8_t {
    SYSMODE_NORMAL = 0,
    SYSMODE_RECORD = 1,
    SYSMODE_PLAYBACK = 2,
    SYSMODE_GPS_INSTRUMENTS = 3,
    SYSMODE_SIMULATION = 4,
};
constexpr uint32_t SCFG_NO_SCREEN = 0;
constexpr uint32_t kScreenEnableAll = 0x2FE;

// The version this software stamps into the record.
constexpr int32_t kNVMajorRel = 8, kNVMinorRel = 8, kNVBugFix = 35;

// Autopilot gain words: controller c (0 lateral, 1 altitude hold, 2 vertical-
// speed hold, 3 approach, 4 pitch), term t (0 integrator range, 1 P, 2 I, 3 D).
constexpr int ApGainIndex(int controller, int term) { return controller * 4 + term; }

extern NVRAM_RECORD G_NVRam;

// The panel models 2 to 4 have the second knob.
inline bool TwoKnobPanel() { return G_NVRam.systemType > 1; }

// Names of the system types (logged at start) and of the system modes.
extern const char G_systemTypeNames[5][32];
extern const char G_systemModeNames[5][16];

// Run-time state owned by the settings record.
extern uint32_t G_availScreens;  // bit n: page id n can be shown with the installed modules
extern int32_t G_softkeyX[12];   // x of the label cells of the softkey bar

// The factory reset: every field to its default, keeping the serial number, the
// system type, the backlight kind, the engine times and the storage counters.
void SetNVRamDefaults();
// The repairs made to a freshly loaded record (run by ReadNVRam).
void NVRamStartupChecks();
// Softkey cell positions and backlight kind from systemType.
void ApplySystemType();

// ---- Storage (two alternating copies) ----
struct NVRAM_FILE {
    char path[80];
    int32_t slot;      // FILE slot: 24 for the first copy, 25 for the second
    uint32_t readCrc;  // CRC of image bytes 0..968 when it was read
    int32_t valid;     // readCrc equals the CRC stored in the image
    uint8_t image[kNVRamSize];  // the record as last read from or written to the file
};
struct NVRAM_FILES {
    int32_t next;  // copy the next write goes to
    NVRAM_FILE file[2];
};
extern NVRAM_FILES G_NVRamFiles;
// The record and both file descriptors all zero, as at load (tests).
void ResetNVRamState();

constexpr const char* kNVRamPath1 = "./qxsnvram1";
constexpr const char* kNVRamPath2 = "./qxsnvram2";

// Loads the newest good copy into G_NVRam and runs the start-up checks. With no
// good copy: the factory defaults with the values of the text export on top, or,
// without an export, the factory defaults as version 0.0.0, so that the upgrade
// at this start applies every step.
void ReadNVRam();
// force 1: writes both copies now. Otherwise writes the next copy, and only when
// the record differs from what that copy holds. While the display link's
// datagrams are handled (NVRAM_LINK_WRITES) a call only marks the record to be
// written by NVRamLinkWriteDue.
void WriteNVRam(int32_t force);

// Settings that arrive from the other displays change the record at once, but
// reach the files (both copies) at most once a second: a flood of valid
// events from the link must not wear the storage out. An object of this type
// lives while one datagram is handled; every WriteNVRam meanwhile only marks
// the record. The first mark after a quiet second is written at once, later
// ones by NVRamLinkWriteDue within a second; shutdown and power-down write
// what is left (their forced writes take all of it).
class NVRAM_LINK_WRITES {
public:
    NVRAM_LINK_WRITES();
    ~NVRAM_LINK_WRITES();
    NVRAM_LINK_WRITES(const NVRAM_LINK_WRITES&) = delete;
    NVRAM_LINK_WRITES& operator=(const NVRAM_LINK_WRITES&) = delete;
};
// The periodic step: writes both copies when the link changed the record and
// a second has passed since its last such write.
void NVRamLinkWriteDue();
// 1 while a change from the link waits for its write.
int NVRamLinkWritePending();
// 1 when the record differs from the newest copy written or read (what the
// next start would load), else 0.
int NVRamChanged();
// CRC-32 of bytes 0..968 of a record image.
uint32_t NVRamCrc(const void* image);

// ---- Text export cfg/NVRAM.QXD ----
constexpr int kNVRamExportPairs = 67;
// Writes the 67 pairs; returns what writedatabyline returns.
int ExportNVRam();
// Reads NVRAM.QXD into G_NVRam and saves both copies. Each value is checked
// against its field's range and left out when outside it. A file without the
// three version keys is not an export and changes nothing. Returns the number
// of values stored, 0 when the file is missing or empty, -1 when it is not an
// export.
int ImportNVRam();
// The same without the save.
int LoadNVRamExport();

// ---- Version upgrade ----
void UpgradeSettings();
// serialNum from the old monitor settings cfg/MONRC (the number after
// " SERIALNUM"): 61000 without the file, unchanged when it holds no number.
void ReadMonrcSerialNumber();
// The settings values every upgrade step gives a record (serial number, gains,
// round dials, weather source, synthetic vision, slip sensitivity), without
// the steps' file work: a record rebuilt from nothing starts as a unit of the
// current version always has.
void SetCurrentSettingsValues();
