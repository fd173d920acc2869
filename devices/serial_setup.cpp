// Device kinds and the start-up set-up of the five UART ports: each port's
// kind decides its speed, framer and parser, and the extra state other
// modules keep about it.
#include <cstring>

#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "devices/efis_out.h"
#include "devices/protocols.h"
#include "devices/serial.h"

const char G_SerialFuncNames[kSerialKindCount][20] = {
    " DISABLED ",        " 58212 XBOW AHRS ", " NMEA@4800 ",      " TRFC/ICARUS ",     " SL-30 ",
    " ARINC ",           " AVTN/CHELTON ",    " TEST ",           " AVTN/ARNAV ",      " FADEC SBC-100 ",
    " FADEC SBC-250 ",   " ARINC DWNLD ",     " QXS CAL ",        " OP TECH ",         " NMEA/AVTN ",
    " TRFC/SHADIN ALT ", " GARMIN AT ",       " MAGELLAN ",       " NORTHSTAR ",       " 58301 QXS GPS ",
    " TRAFFIC ",         " REMOTE NAV ",      " AVTN/AVTN ",      " VPX ",             " COGUARD ",
    " ADSB 57K ",        " ARINC_TCAS ",      " QXCU ",           " DYNON AHRS ",      " SBG AHRS ",
    "AVTN/ICARUS",       "QX-PILOT",          "LEVIL AHRS",       " ADSB 115K ",       " NMEA/ICARUS ",
    " 58210 QXS AHRS ",  " 58211 XBOW AHRS ", " 58420 ATS COMM ", " SANDIA XPDR ",     " GARMIN XPDR ",
    " ADSB 38K ",        " VAL NAV/COMM ",    " VR TURBINE EIU ", " 58409 QXS XPDR ",  " 58302 QXS GPS ",
    " GTR/GNC-2xx ",     " 58412 QXS ADS-B ", " AVTN/NMEA ",      " AVTN/FADC1 ",
};

SERIAL_DRIVERS G_serialDrivers = {};

const char G_SerialBaudNames[kSerialBaudCount][16] = {
    " 115200 bps ", " 57600 bps ", " 38400 bps ", " 19200 bps ", " 14400 bps ", " 9600 bps ",
    " 4800 bps ",   " 2400 bps ",  " 1200 bps ",  " 600 bps ",   " OFF",        " ON",
};

namespace {
constexpr uint32_t kSerialOpenOptions = kFileRead | kFileWrite | kFileNonblock | kFileNdelay | kFileNoCtty;
constexpr uint32_t kPort1Delay = 3276;  // 0.1 s before port 1 opens
constexpr int kSetupOrder[kSerialUartCount] = {0, 2, 3, 4, 1};
const char* const kDevicePaths[kSerialUartCount] = {"/dev/ttyS2", "/dev/ttyS1", "/dev/ttySPI0", "/dev/ttyS0",
                                                    "/dev/ttySPI1"};

bool g_nameRangeLogged = false;
void LogNameRange(const char* table, int32_t value) {
    if (g_nameRangeLogged) return;
    g_nameRangeLogged = true;
    SysLog("WARNING: Serial %s %d out of range\n", table, static_cast<int>(value));
}

// The receive callbacks of the five UART ports.
void RxPort0(const uint8_t* data, int length) { SerialRxPut(0, data, length); }
void RxPort1(const uint8_t* data, int length) { SerialRxPut(1, data, length); }
void RxPort2(const uint8_t* data, int length) { SerialRxPut(2, data, length); }
void RxPort3(const uint8_t* data, int length) { SerialRxPut(3, data, length); }
void RxPort4(const uint8_t* data, int length) { SerialRxPut(4, data, length); }
constexpr SerialRxFn kRxCallbacks[kSerialUartCount] = {RxPort0, RxPort1, RxPort2, RxPort3, RxPort4};

enum LogStyle { kLogNormal, kLogAhrs525, kLogAhrs, kLogDisabled };

// What one device kind gets: framer, parser, baud index (-1 unchanged), whether
// the port is opened, how it is logged.
struct KindSetup {
    SerialFramerFn framer = nullptr;
    SerialParseFn parser = nullptr;
    int32_t baud = -1;
    bool open = true;
    LogStyle log = kLogNormal;
};

// The catalogue, with each kind's extra set-up done on the way: the kinds of
// this folder's devices here, the others' from their driver entries.
KindSetup SetUpKind(int32_t port, int32_t kind) {
    KindSetup k;
    switch (kind) {
        case kSerialKindXbowAhrs58212:
            k = {nullptr, nullptr, 1, true, kLogAhrs525};
            break;
        case kSerialKindNmea4800: case kSerialKindNmeaAvtn: case kSerialKindQxsGps58301:
        case kSerialKindNmeaIcarus: case kSerialKindQxsGps58302:
            k = {SerialFrameNmea, ParseNmeaMsg,
                 kind == kSerialKindNmea4800 ? 6 : kind == kSerialKindQxsGps58302 ? 2 : 5};
            ClearNmeaBlock(0);
            break;
        case kSerialKindTrafficIcarus: case kSerialKindTrafficShadinAlt: case kSerialKindTraffic:
            k = {nullptr, nullptr, 5};
            break;
        case kSerialKindSl30:
            k = {SerialFrameNmea, ParseSl30Msg, 5};
            ClearSl30Blocks();
            break;
        case kSerialKindArinc:
            k = {SerialFrameStxEtx, ParseArincMsg, 1};
            break;
        case kSerialKindAvtnChelton:
            k = {SerialFrameNav, ParseAvaiationMsg, 5};
            G_cheltonPort = port;
            ResetEfisOutput();  // the first send is a built packet
            ClearAvtnBlocks();
            break;
        case kSerialKindTest:
            k.open = false;  // logged, never opened
            break;
        case kSerialKindAvtnArnav: case kSerialKindAvtnAvtn: case kSerialKindAvtnIcarus:
            k = {SerialFrameNav, ParseAvaiationMsg, 5};
            ClearAvtnBlocks();
            break;
        case kSerialKindFadecSbc100: case kSerialKindFadecSbc250:
            k = {nullptr, nullptr, kind == kSerialKindFadecSbc250 ? 3 : 5};
            break;
        case kSerialKindOpTech:
            k = {nullptr, nullptr, 3};
            break;
        case kSerialKindGarminAt: case kSerialKindMagellan:
            k = {nullptr, nullptr, 8};
            break;
        case kSerialKindNorthstar:
            k = {nullptr, nullptr, 7};
            break;
        case kSerialKindVpx:
            k = {nullptr, nullptr, 1};
            G_modules[MOD_VPX].netMode = 1;
            G_modules[MOD_VPX].netState = 1;
            break;
        case kSerialKindCoGuard:
            k = {FrameBioMsg, ParseBioMsg, 5};
            BioPortSetup();
            break;
        case kSerialKindAdsb57k: case kSerialKindAdsb115k:
            k = {nullptr, nullptr, kind == kSerialKindAdsb57k ? 1 : 0};
            G_modules[MOD_ADSB].hwMode = 1;
            G_modules[MOD_ADSB].netMode = 1;
            G_modules[MOD_ADSB].netState = 1;
            break;
        case kSerialKindArincTcas:
            k = {nullptr, nullptr, 1};
            break;
        case kSerialKindQxcu: case kSerialKindQxPilot:
            k = {nullptr, nullptr, 5};
            break;
        case kSerialKindDynonAhrs: case kSerialKindQxsAhrs58210:
            k = {nullptr, nullptr, 0, true, kLogAhrs};
            break;
        case kSerialKindXbowAhrs58211:
            k = {nullptr, nullptr, 5, true, kLogAhrs};
            break;
        default:  // 0, the kinds without a device here, and any number outside 0..48
            k = KindSetup{nullptr, nullptr, -1, false, kLogDisabled};
            break;
    }
    const SERIAL_KIND_DRIVER& d = G_serialDrivers.kinds[kind];
    if (!k.open || (d.framer == nullptr && d.parser == nullptr && d.setup == nullptr)) return k;
    k.framer = d.framer;
    k.parser = d.parser;
    if (d.setup != nullptr && d.setup(port, kind) == 0) k = KindSetup{nullptr, nullptr, k.baud, false, kLogDisabled};
    return k;
}

void SetUpPort(int32_t port) {
    SERIAL_PORT& p = G_Serial[port];
    const int32_t kind = p.func;
    const bool known = kind >= 0 && kind < kSerialKindCount;
    const KindSetup k = SetUpKind(port, known ? kind : 0);
    p.fpFramer = k.framer;
    p.fpMsgParse = k.parser;
    if (k.baud >= 0) p.baud = k.baud;
    switch (k.log) {
        case kLogAhrs525:
            SysLog("INFO: Serial Port:%d,%s %s \n", static_cast<int>(port), SerialBaudName(p.baud), SerialKindName(kind));
            break;
        case kLogAhrs:
            SysLog("INFO: Serial Port:%d,%s %s\n", static_cast<int>(port), SerialBaudName(p.baud), SerialKindName(kind));
            break;
        case kLogDisabled:
            if (kind == kSerialKindFadecSbc100 || kind == kSerialKindFadecSbc250)
                SysLog("INFO: Serial Port:%d,%s%s\n", static_cast<int>(port), SerialBaudName(p.baud),
                       G_SerialFuncNames[kSerialKindDisabled]);
            else
                SysLog("INFO: Serial Port:%d, DISABLED\n", static_cast<int>(port));
            break;
        case kLogNormal:
            SysLog("INFO: Serial Port:%d,%s%s\n", static_cast<int>(port), SerialBaudName(p.baud), SerialKindName(kind));
            break;
    }
    if (!k.open) return;
    if (port == 1) BlockingDelay(kPort1Delay);
    InitUartInt(port, p.baud);
}
}  // namespace

const char* SerialKindName(int32_t kind) {
    if (kind >= 0 && kind < kSerialKindCount) return G_SerialFuncNames[kind];
    LogNameRange("kind", kind);
    return "?";
}

const char* SerialBaudName(int32_t baud) {
    if (baud >= 0 && baud < kSerialBaudCount) return G_SerialBaudNames[baud];
    LogNameRange("baud index", baud);
    return "?";
}

void InitUartInt(int32_t port, int32_t baudIndex) {
    if (port < 0 || port >= kSerialUartCount) {
        SysLog("WARNING: InitUartInt(%d,%d), Unhandled Port\n", static_cast<int>(port), static_cast<int>(baudIndex));
        return;
    }
    // The bytes received since the last whole ring image still go to a running capture.
    FlushSerialCapture(port);
    SerialResetSlot(port, 0);
    G_SerialFramerState[port] = G_SerialStxState[port] = G_SerialNavState[port] = 1;
    SERIAL_PORT& p = G_Serial[port];
    p.fileSlot = kSlotSerial0 + port;
    p.fpRxCallback = kRxCallbacks[port];
    // A baud index outside the table opens at 9600 (the FILE layer's default).
    FileOpenSerial(kDevicePaths[port], baudIndex, p.fileSlot, kSerialOpenOptions, p.fpRxCallback);
}

void InitSerialPorts() {
    for (int32_t port : kSetupOrder) SetUpPort(port);
    for (int32_t port = 0; port < kSerialUartCount; ++port) {
        const uint8_t bit = static_cast<uint8_t>(1u << port);
        if ((G_NVRam.serialCapture & bit) == 0) continue;
        G_NVRam.serialCapture = static_cast<uint8_t>(G_NVRam.serialCapture & ~bit);
        OpenSerialCapture(port);
    }
    if (G_serialDrivers.portsReady != nullptr) G_serialDrivers.portsReady();
}
