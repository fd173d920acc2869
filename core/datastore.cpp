#include "core/datastore.h"

#include <strings.h>
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/cfgfile.h"
#include "core/crc.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "core/version.h"
#include "core/version_info.h"
#include "platform/host.h"

int32_t G_logInterval = 5;
DATASTORE_STATE G_datastore = {};
DATASTORE_REC G_datastoreRec = {};
int32_t G_logExportCols[kLogExportColsRoom] = {kLogExportEnd};
DATASTORE_HOOKS G_datastoreHooks = {};

const char G_logColumnNames[kLogColumns][16] = {
    "DATE",       "TIME",       "ALTITUDE",   "SENSORTEMP", "AOA",        "AIRSPEED",    "BATVOLTS",
    "VOLTS",      "OAT",        "BACKVOLTS",  "VERTSPEED",  "FUEL_COMP",  "RPM",         "MANIFOLD",
    "FUEL_PSI",   "FUEL_FLOW",  "AMPS_SHUNT", "AMPS_HALL",  "OIL_PSI",    "OIL_TEMP",    "CARB_TEMP",
    "TANK_1",     "TANK_2",     "TANK_3",     "TANK_4",     "EGT_1",      "EGT_2",       "EGT_3",
    "EGT_4",      "EGT_5",      "EGT_6",      "TIT_1",      "TIT_2",      "CHT_1",       "CHT_2",
    "CHT_3",      "CHT_4",      "CHT_5",      "CHT_6",      "HP",         "ELEV_TRIM",   "AIL_TRIM",
    "FLAP_ANG",   "COOL_TEMP",  "FLIGHT_TIME", "TACH_TIME", "HOBBS_TIME", "TODAY_TIME",  "INPUTS_123",
    "PITCH",      "ROLL",       "HEADING",    "SLIP",       "G_METER",    "AHRS_STATUS", "LATITUDE",
    "LAT_LWR",    "LONGITUDE",  "LON_LWR",    "GROUND_SPD", "TRACK_DTRUE", "TRACK_DMAG", "BARO",
    "AOA_WING_PSF", "SPARE",    "SPARE",
};
const int16_t G_logColumnCodes[kLogColumns] = {
    -1, -1,                                                              // DATE, TIME
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,  // ALTITUDE .. OIL_PSI
    17, 18, 19, 20, 21, 22,                                              // OIL_TEMP .. TANK_4
    26, 27, 28, 29, 30, 31,                                              // EGT_1 .. EGT_6
    32, 33,                                                              // TIT_1, TIT_2
    34, 35, 36, 37, 38, 39,                                              // CHT_1 .. CHT_6
    40, 23, 24, 25, 47, 46, 42, 41, 43, 48,                              // HP .. INPUTS_123
    52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66,          // PITCH .. AOA_WING_PSF
    68, 68,                                                              // SPARE
};

namespace {

constexpr const char* kNandStore = "/media/nand1/datastore";
constexpr const char* kNandOld = "/media/nand1/datastore1";
constexpr const char* kNandDir = "/media/nand1";
constexpr const char* kLocalDir = "./datalogs";
constexpr const char* kLocalStore = "./datalogs/datastore";
constexpr const char* kLocalOld = "./datalogs/datastore1";
constexpr size_t kReadWindow = 3 * kDatastoreRecSize;  // 504
// No export line is longer: the date and time, then 64 columns of at most
// two numbers each.
constexpr size_t kMaxLine = 2048;
// The map version in the export header.
constexpr int kMapVersion = 15;
constexpr int32_t kSlotCard = kSlotWrite;
constexpr int32_t kCfgLogCfgSd = 19;  // LOGCFGSD among the key/value file names

void Message(int32_t colour, uint32_t ticks, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void Message(int32_t colour, uint32_t ticks, const char* fmt, ...) {
    if (G_fileHooks.showMessage == nullptr) return;
    char text[160];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    G_fileHooks.showMessage(colour, 320, 240, ticks, text);
}

int32_t Units(int32_t code, int32_t value) {
    return G_datastoreHooks.toDisplayUnits ? G_datastoreHooks.toDisplayUnits(code, value) : value;
}

// The nearest whole number, halves away from zero.
int64_t Nearest(double v) { return static_cast<int64_t>(v >= 0.0 ? v + 0.5 : v - 0.5); }

// Appends to a text with its room; the text stays terminated.
struct Text {
    char* buf;
    size_t size;
    size_t len = 0;
    void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (len + 1 >= size) return;
        va_list ap;
        va_start(ap, fmt);
        const int n = vsnprintf(buf + len, size - len, fmt, ap);
        va_end(ap);
        if (n > 0) len = len + static_cast<size_t>(n) < size ? len + static_cast<size_t>(n) : size - 1;
    }
    // ", [-]whole.fraction" of value / 10^digits, the sign kept also when the
    // whole part is 0 (-0.5 is not written as 0.5).
    void Fixed(int64_t value, int digits) {
        int64_t scale = 1;
        for (int i = 0; i < digits; ++i) scale *= 10;
        const uint64_t mag = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
        Add(", %s%" PRIu64 ".%0*" PRIu64, value < 0 ? "-" : "", mag / static_cast<uint64_t>(scale), digits,
            mag % static_cast<uint64_t>(scale));
    }
};

void AddValue(Text& t, const DATASTORE_REC& rec, int32_t index) {
    const int32_t column = index - 2;
    const int32_t code = G_logColumnCodes[index];
    const int32_t v = rec.column[column];
    switch (code) {
    case 0:
        t.Add(", %d", static_cast<int>(Units(0, v * 10)));
        return;
    case 1: case 2: case 10:
        t.Add(", %d", static_cast<int>(v));
        return;
    case 4: case 5: case 7: case 9: case 11: case 13: case 19: case 20: case 21: case 22: case 41: case 42:
    case 43: case 53: case 54: case 66:
        t.Fixed(Units(code, v), 1);
        return;
    case 8:
        t.Add(", %" PRId64, Nearest(Units(8, v) * 0.1) * 10);
        return;
    case 46: case 52: case 55:
        t.Fixed(v, 2);
        return;
    case 56:
        t.Fixed(v, 1);
        return;
    case 57:
        t.Add(", 0x%04X", static_cast<unsigned>(static_cast<uint16_t>(v)));
        return;
    case 58: case 60: {
        // The position from the hundredths and the next column's remainder.
        const int32_t w = column + 1 < kLogRecordColumns ? rec.column[column + 1] : 0;
        const double x = v * 0.01 + w * 0.00001;
        t.Fixed(Nearest(x * 100000.0), 5);
        return;
    }
    case 48:
        t.Add(", %03d", static_cast<int>(v));
        return;
    case 65:
        // Thousandths of inHg to hundredths, rounded as a whole (29996 is 30.00).
        t.Fixed(Nearest(v * 0.1), 2);
        return;
    default:
        t.Add(", %" PRId64, Nearest(Units(code, v) * 0.1));
        return;
    }
}

void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t GetLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

long SizeOr0(const char* path) {
    const long s = FileSize(path);
    return s > 0 ? s : 0;
}

// A path copied into its field, always terminated.
void SetPath(char* dst, size_t size, const char* src) {
    const size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// The name the export is written under until it is whole.
void ExportTempName(char* out, size_t size) { snprintf(out, size, "%s.tmp", G_datastore.sdName); }

void ClearExport() {
    G_datastore.exportActive = 0;
    G_datastore.spinner = 0;
}

}  // namespace

void ResetDatastoreState() {
    G_datastore = {};
    G_datastoreRec = {};
    G_logInterval = 0;
    G_logExportCols[0] = kLogExportEnd;
}

void InitDatastore() {
    G_datastore = {};
    // The internal storage when it is there (its store file or its folder);
    // else a folder of the working directory, made here so that logging works.
    const bool nand = FileExists(kNandStore) || FileExists(kNandDir);
    if (nand) {
        SetPath(G_datastore.storePath, sizeof G_datastore.storePath, kNandStore);
        SetPath(G_datastore.oldPath, sizeof G_datastore.oldPath, kNandOld);
    } else {
        SetPath(G_datastore.storePath, sizeof G_datastore.storePath, kLocalStore);
        SetPath(G_datastore.oldPath, sizeof G_datastore.oldPath, kLocalOld);
        if (!FileExists(kLocalDir)) {
            if (MakeDir(kLocalDir))
                SysLog("DATASTORE: no internal storage, folder %s made for the data logs\n", kLocalDir);
            else
                SysLog("DATASTORE: no internal storage and folder %s cannot be made: no data logs\n", kLocalDir);
        }
    }
    if (FileSize(G_datastore.storePath) >= kDatastoreRotateBytes) {
        SysLog("INFO: Trimming Data Logs back to %.1f hours\n",
               static_cast<double>(G_logInterval != 0 ? G_logInterval * 10 : 50));
        RenameFile(G_datastore.storePath, G_datastore.oldPath);
    }
}

void WriteDatastoreRec() {
    if (G_datastore.storePath[0] == '\0') return;  // no store chosen yet (InitDatastore)
    const timeval now = PlatformGetTimeOfDay();
    // Due an interval after the last record; a clock set back (the GPS
    // correcting a wrong clock) must not hold the log back until it has caught
    // up again, so a time before the last record is due at once.
    const int64_t last = G_datastoreRec.time.tvSec;
    if (static_cast<int64_t>(now.tv_sec) >= last && static_cast<int64_t>(now.tv_sec) < last + G_logInterval) return;
    DATASTORE_REC& rec = G_datastoreRec;
    rec = DATASTORE_REC{};
    const time_t t = now.tv_sec;
    tm u{};
    gmtime_r(&t, &u);
    rec.time.year = u.tm_year + 1900;
    rec.time.month = u.tm_mon + 1;
    rec.time.tick = 0;  // reserved
    rec.time.day = u.tm_mday;
    rec.time.hour = u.tm_hour;
    rec.time.minute = u.tm_min;
    rec.time.second = u.tm_sec;
    rec.time.tvSec = static_cast<int32_t>(now.tv_sec);
    rec.time.tvUsec = static_cast<int32_t>(now.tv_usec);
    if (G_datastoreHooks.sampleColumns) G_datastoreHooks.sampleColumns(rec.column);
    rec.crc = CalcCrc32(&rec, offsetof(DATASTORE_REC, crc));
    uint8_t bytes[kDatastoreRecSize];
    std::memcpy(bytes, &rec, sizeof bytes);
    PutLe32(bytes + offsetof(DATASTORE_REC, crc), rec.crc);

    if (FileOpen(G_datastore.storePath, kSlotDatastore, kFileWrite | kFileAppend, nullptr)) {
        const long size = static_cast<long>(G_files[kSlotDatastore].stat.st_size);
        const long off = size % static_cast<long>(kDatastoreRecSize);
        if (off != 0) {
            SysLog("DATASTORE: Alignment off by %d chars, fileSize:%d\n", static_cast<int>(off),
                   static_cast<int>(size));
            FileWrite(kSlotDatastore, bytes, kDatastoreRecSize - static_cast<size_t>(off));
        }
        FileWrite(kSlotDatastore, bytes, sizeof bytes);
        FileClose(kSlotDatastore);
    }
    G_datastore.lastWriteTick = GetNowTicks();
}

int ReadDatastoreRec(int slot, DATASTORE_REC* out) {
    const long pos = FileTell(slot);
    if (pos < 0) return 0;
    uint8_t buf[kReadWindow];
    const int n = FileRead(slot, buf, sizeof buf);
    const size_t got = n > 0 ? static_cast<size_t>(n) : 0;
    // Every start at which a whole record fits, the last one included.
    size_t i = 0;
    for (; i + kDatastoreRecSize <= got; ++i) {
        if (CalcCrc32(buf + i, kDatastoreRecSize - 4) == GetLe32(buf + i + kDatastoreRecSize - 4)) {
            std::memcpy(out, buf + i, kDatastoreRecSize);
            FileSeek(slot, pos + static_cast<long>(i + kDatastoreRecSize));
            return 1;
        }
    }
    // Resume at the first start not yet searched (never past what was read).
    FileSeek(slot, pos + static_cast<long>(i < got ? i : got));
    return 0;
}

size_t FormatDatastoreLine(const DATASTORE_REC& rec, char* out, size_t size) {
    if (size == 0) return 0;
    out[0] = '\0';
    Text t{out, size};
    t.Add("%02d/%02d/%02d,%02d:%02d:%02d", static_cast<int>(rec.time.month), static_cast<int>(rec.time.day),
          static_cast<int>(rec.time.year % 100), static_cast<int>(rec.time.hour), static_cast<int>(rec.time.minute),
          static_cast<int>(rec.time.second));
    for (int k = 0; k < kLogExportColsRoom && G_logExportCols[k] != kLogExportEnd; ++k) {
        const int32_t index = G_logExportCols[k];
        if (index < 2 || index >= kLogColumns) continue;
        AddValue(t, rec, index);
    }
    t.Add("\n");
    return t.len;
}

void StartDatastoreToSD(int32_t minutes) {
    if (G_sdCard.state != kSdCardReady) return;
    DATASTORE_STATE& s = G_datastore;
    ClearExport();
    s.curSource = s.lastSource = 0;
    SetPath(s.source[0].path, sizeof s.source[0].path, s.storePath);
    SetPath(s.source[1].path, sizeof s.source[1].path, s.oldPath);
    s.source[0].next = s.source[0].end = s.source[1].next = s.source[1].end = 0;

    const int32_t interval = G_logInterval != 0 ? G_logInterval : 5;
    int64_t wanted = static_cast<int64_t>(minutes) * 60 / interval;
    if (wanted > kDatastoreMaxRecords) wanted = kDatastoreMaxRecords;
    if (wanted < 0) wanted = 0;
    const int32_t r = static_cast<int32_t>(wanted);
    const long curSize = SizeOr0(s.storePath), oldSize = SizeOr0(s.oldPath);
    const int32_t cur = static_cast<int32_t>(curSize / static_cast<long>(kDatastoreRecSize));
    const int32_t old = static_cast<int32_t>(oldSize / static_cast<long>(kDatastoreRecSize));
    SysLog("DATASTORE: %s: %d bytes, srcFile1: %d bytes\n", s.storePath, static_cast<int>(curSize),
           static_cast<int>(oldSize));
    if (r == 0) {
        Message(2, 65536, "NO TIME SPECIFIED");
        return;
    }
    if (cur + old == 0) {
        Message(2, 65536, "DATA UNAVAILABLE");
        return;
    }
    // The r newest records, the newest of each file included.
    if (old > 0 && r > cur) {
        const int32_t fromOld = r - cur < old ? r - cur : old;
        SetPath(s.source[0].path, sizeof s.source[0].path, s.oldPath);
        s.source[0].next = old - fromOld;
        s.source[0].end = old;
        SetPath(s.source[1].path, sizeof s.source[1].path, s.storePath);
        s.source[1].next = 0;
        s.source[1].end = cur;
        // An empty current file (just rotated) is no second source: the export
        // ends with datastore1 instead of failing to open it.
        s.lastSource = cur > 0 ? 1 : 0;
        SysLog("DATASTORE-> SD: %d requested, %d from datastore1 and %d from datastore\n", static_cast<int>(r),
               static_cast<int>(fromOld), static_cast<int>(cur));
    } else {
        s.source[0].next = cur - r > 0 ? cur - r : 0;
        s.source[0].end = cur;
        SysLog("DATASTORE-> SD: %d requested, 0 from datastore1 and %d from datastore\n", static_cast<int>(r),
               static_cast<int>(s.source[0].end - s.source[0].next));
    }
    snprintf(s.sdName, sizeof s.sdName, "/media/card/%d%02d%02d%02d%d.%s", static_cast<int>(G_dateTime.year % 10),
             static_cast<int>(G_dateTime.month), static_cast<int>(G_dateTime.day), static_cast<int>(G_dateTime.hour),
             static_cast<int>(G_dateTime.minute / 10), "QLD");
    SysLog("DATASTORE-> SD: %s... req %d min, %d min avail\n", s.sdName, static_cast<int>(minutes),
           static_cast<int>(static_cast<int64_t>(cur + old) * interval / 60));

    static char header[kMaxLine + 256];
    Text h{header, sizeof header};
    h.Add("QX-40s Software Version: S%d.%d.%d-MV%d %s   SN: %s \n", kSwMajor, kSwMinor, kSwBuild, kMapVersion, "",
          G_versionText[kVersionSerial]);
    h.Add("DATE, TIME");
    for (int k = 0; k < kLogExportColsRoom && G_logExportCols[k] != kLogExportEnd; ++k) {
        const int32_t index = G_logExportCols[k];
        if (index >= 2 && index < kLogColumns) h.Add(", %s", G_logColumnNames[index]);
    }
    h.Add("\n");

    // The export grows under a temporary name and replaces a file of the same
    // name only when whole: a card pulled halfway keeps the earlier file.
    char tmp[sizeof s.sdName + 8];
    ExportTempName(tmp, sizeof tmp);
    if (FileExists(s.sdName)) SysLog("DATASTORE: %s Found... Replacing when written\n", s.sdName);
    if (!FileOpen(tmp, kSlotCard, kFileWrite | kFileCreate | kFileTrunc, nullptr)) {
        ClearExport();
        Message(2, 32768, "ERROR Cannot Open File %s", s.sdName);
        return;
    }
    FileWrite(kSlotCard, header, h.len);
    FileClose(kSlotCard);
    s.exportActive = 1;
    s.exportStart = GetNowTicks();
}

int32_t DatastoreToSDStep(int32_t records) {
    DATASTORE_STATE& s = G_datastore;
    if (s.curSource < 0 || s.curSource > 1) s.curSource = 0;
    DATASTORE_SOURCE& src = s.source[s.curSource];
    char tmp[sizeof s.sdName + 8];
    ExportTempName(tmp, sizeof tmp);
    bool open = FileOpen(src.path, kSlotDatastore, kFileRead, nullptr) != 0;
    if (open && !FileOpen(tmp, kSlotCard, kFileWrite | kFileAppend, nullptr)) {
        FileClose(kSlotDatastore);
        open = false;
    }
    if (!open) {
        ClearExport();
        DeleteFile(tmp);
        Message(2, 32768, " FILE IO ERROR ");
        return 0;
    }
    char* text = reinterpret_cast<char*>(G_scratchBuf);
    static_assert(kDatastoreTextSize <= kScratchSize);
    text[0] = '\0';
    size_t len = 0;
    // Records start on 168-byte boundaries (the writer realigns after a cut
    // record), so the index is the position; a cut tail does not move it.
    FileSeek(kSlotDatastore, static_cast<long>(src.next) * static_cast<long>(kDatastoreRecSize));
    DATASTORE_REC rec;
    // Room for a whole line is checked before a record is taken.
    for (int32_t done = 0; src.next < src.end && done < records && len + kMaxLine <= kDatastoreTextSize; ++done) {
        ++src.next;
        if (ReadDatastoreRec(kSlotDatastore, &rec)) len += FormatDatastoreLine(rec, text + len, kMaxLine);
    }
    bool ok = len == 0 || FileWrite(kSlotCard, text, len) == static_cast<int>(len);
    const int fd = FileGetFd(kSlotCard);
    if (fd >= 0 && fsync(fd) != 0) ok = false;
    ok = FileClose(kSlotCard) && ok;
    FileClose(kSlotDatastore);
    if (!ok) {
        ClearExport();
        DeleteFile(tmp);
        Message(2, 32768, " FILE IO ERROR ");
        return 0;
    }

    if (src.next >= src.end && s.curSource == s.lastSource) {
        ClearExport();
        if (!RenameFile(tmp, s.sdName)) {
            DeleteFile(tmp);
            SysLog("DATASTORE: %s could not take the place of %s\n", tmp, s.sdName);
            Message(2, 32768, " FILE IO ERROR ");
            return static_cast<int32_t>(len);
        }
        const double seconds = static_cast<double>((GetNowTicks() - s.exportStart) / kTicksPerSecond);
        SysLog("DATASTORE: Wrote %d bytes to %s in %.1f seconds\n", static_cast<int>(SizeOr0(s.sdName)), s.sdName,
               seconds);
        Message(6, 163840, " Done, Please Shutdown Before Removing SD Card ");
    } else {
        if (src.next >= src.end) s.curSource = 1;
        ++s.spinner;
        Message(6, 32768, " Writing %s %c ", s.sdName, (s.spinner & 1) ? '\\' : '/');
    }
    return static_cast<int32_t>(len);
}

void EraseDatastore() {
    DeleteFile(G_datastore.storePath);
    DeleteFile(G_datastore.oldPath);
}

void WriteLogCfgSD() {
    ClearCfgPairs();
    int count = 0;
    for (int32_t c = 0; c < kLogRecordColumns; ++c) {
        if (c == LOGCOL_LAT_LWR || c == LOGCOL_LON_LWR || c >= LOGCOL_SPARE) continue;
        int32_t on = 1;
        switch (c) {
        case LOGCOL_SENSORTEMP: case LOGCOL_TIT_1: case LOGCOL_TIT_2:
            on = 0;
            break;
        case LOGCOL_AOA: case LOGCOL_AOA_WING_PSF:
            on = ModuleInstalled(MOD_AOA) ? 1 : 0;
            break;
        case LOGCOL_TANK_3: case LOGCOL_TANK_4: case LOGCOL_EGT_5: case LOGCOL_EGT_6: case LOGCOL_CHT_5:
        case LOGCOL_CHT_6: case LOGCOL_COOL_TEMP:
            on = G_datastoreHooks.engineColumnOn && G_datastoreHooks.engineColumnOn(c) ? 1 : 0;
            break;
        default:
            break;
        }
        StageCfgPair(count++, G_logColumnNames[c + 2], "%d", static_cast<int>(on));
    }
    if (writedatabyline(count, kCfgLogCfgSd, CFG_EXT_QXD) <= 0) SysLog("ERROR: Write LOGCFGSD.QXD returned %d\n", 0);
}

int ReadLogCfgSD() {
    const int r = readdatabyline(kCfgLogCfgSd, CFG_EXT_QXD);
    if (!r) return r;
    int n = 0;
    const int32_t pairs = G_cfgNumPairs < kCfgMaxPairs ? G_cfgNumPairs : kCfgMaxPairs;
    for (int32_t p = 0; p < pairs && n < kLogExportColsRoom - 1; ++p) {
        char* end = nullptr;
        const double value = strtod(G_cfgValues[p], &end);
        if (end == G_cfgValues[p] || value != 1.0) continue;
        while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
        if (*end != '\0') continue;
        for (int32_t index = 2; index < kLogColumns; ++index) {
            if (strcasecmp(G_cfgKeys[p], G_logColumnNames[index]) == 0) {
                G_logExportCols[n++] = index;
                break;
            }
        }
    }
    G_logExportCols[n] = kLogExportEnd;
    return r;
}
