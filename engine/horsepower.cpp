// Percent horsepower: the installer's table in cfg/HORSEPWR.QXD (manifold
// pressures for 55 % and 75 % power by RPM, a power correction by altitude),
// and the estimate from RPM, manifold pressure, temperature and altitude.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/cfgfile.h"
#include "core/netlink.h"
#include "core/numeric.h"
#include "engine/calibration.h"
#include "engine/cfgread.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "records/airdata.h"
#include "records/flightdata.h"
#include "ui/messages.h"

HP_TABLE G_hp;

namespace {

constexpr int32_t kCfgHorsepower = 4;  // file-name index of HORSEPWR
constexpr uint32_t kMessageTicks = 32768;

struct DEFAULT_RPM_ROW {
    int32_t rpm, map55, map75;
};
constexpr DEFAULT_RPM_ROW kDefaultRpm[] = {{2000, 216, 267}, {2100, 210, 260}, {2200, 203, 252},
                                           {2300, 198, 246}, {2400, 192, 239}, {2500, 189, 235},
                                           {2600, 186, 232}, {2700, 182, 227}};
constexpr HP_ROW kDefaultAlt[] = {{2000, 23},  {4000, 46},   {6000, 69},  {8000, 91},
                                  {10000, 114}, {12000, 137}, {14000, 160}};

void FillDefaultTable() {
    G_hp = {};
    G_hp.enable = 1;
    G_hp.ratedTenths = 1800;
    G_hp.percentFactor = 1000.0f / 1800.0f;
    G_hp.numRpm = 8;
    for (int i = 0; i < 8; ++i) {
        G_hp.rpmRows[i] = {kDefaultRpm[i].rpm, kDefaultRpm[i].map55};
        G_hp.map75Rows[i] = {kDefaultRpm[i].rpm, kDefaultRpm[i].map75};
    }
    G_hp.numAlt = 7;
    for (int i = 0; i < 7; ++i) G_hp.altRows[i] = kDefaultAlt[i];
    G_instLimits[HP].ENABLE = 1;
}

int32_t Rows(int32_t n) { return n < 0 ? 0 : (n > kHpMaxRows ? kHpMaxRows : n); }

// A whole number as the file gives it: leading sign, trailing text ignored,
// saturated; 0 when it does not start with a number.
int32_t IntValue(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    return EngSat(v);
}

// A decimal value in tenths, halves away from zero, saturated; NaN reads 0.
int32_t TenthsValue(const char* text) {
    const double v = std::strtod(text, nullptr);
    return EngRound(v * 10.0);
}

// Tenths as "%d.%d" of the units and tenths, with the sign in front.
void StageTenths(int i, const char* key, int32_t tenths) {
    const int64_t t = tenths;
    const int64_t a = t < 0 ? -t : t;
    StageCfgPair(i, key, "%s%lld.%lld", t < 0 ? "-" : "", static_cast<long long>(a / 10),
                 static_cast<long long>(a % 10));
}

// Row number of a key "PREFIXn" with n in 1..24 written exactly as "%d";
// 0 when the key is not one.
int32_t RowKey(const char* key, const char* prefix) {
    const size_t len = std::strlen(prefix);
    if (std::strncmp(key, prefix, len) != 0) return 0;
    const char* digits = key + len;
    if (*digits < '1' || *digits > '9') return 0;
    int32_t n = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || n > kHpMaxRows) return 0;
        n = n * 10 + (*p - '0');
    }
    return n <= kHpMaxRows ? n : 0;
}

constexpr const char* kRowKeys[5] = {"RPM_", "MAP55_", "MAP75_", "ALT_", "HPDELTA_"};

// Pairs with a blank value are passed over when the table is read.
EngineKeyKind HorsepowerKey(const char* key) {
    if (std::strcmp(key, "RATED_HP") == 0 || std::strcmp(key, "ENABLE") == 0) return ENG_KEY_NUMBER_OR_BLANK;
    for (const char* prefix : kRowKeys)
        if (RowKey(key, prefix) != 0) return ENG_KEY_NUMBER_OR_BLANK;
    return ENG_KEY_UNKNOWN;
}

// A row the file starts comes whole: RPM_n with MAP55_n and MAP75_n, ALT_n
// with HPDELTA_n (pressures without an RPM count for nothing anyway).
bool HorsepowerRowMissing(char* key, size_t size) {
    static constexpr int kRows[2][3] = {{0, 1, 2}, {3, 4, 4}};  // kRowKeys: the row's key, then its values
    for (int32_t n = 1; n <= kHpMaxRows; ++n) {
        for (const auto& row : kRows) {
            std::snprintf(key, size, "%s%d", kRowKeys[row[0]], static_cast<int>(n));
            if (FindStagedValue(key) == nullptr) continue;
            for (int k : {row[1], row[2]}) {
                std::snprintf(key, size, "%s%d", kRowKeys[k], static_cast<int>(n));
                if (FindStagedValue(key) == nullptr) return true;
            }
        }
    }
    return false;
}
constexpr ENGINE_FILE_RULES kHorsepowerRules = {ENG_FILE_HORSEPWR, kCfgHorsepower, CFG_EXT_QXD, HorsepowerKey,
                                                HorsepowerRowMissing};

// The staged pairs into G_hp. Row numbers may leave gaps: the rows that have
// an RPM_n (ALT_n) key are taken in number order.
void ParseHorsepower() {
    bool ratedSeen = false, enableSeen = false;
    bool seen[5][kHpMaxRows + 1] = {};  // RPM, MAP55, MAP75, ALT, HPDELTA
    int32_t value[5][kHpMaxRows + 1] = {};
    for (int i = 0; i < G_cfgNumPairs && i < kCfgMaxPairs; ++i) {
        const char* key = G_cfgKeys[i];
        const char* v = G_cfgValues[i];
        while (*v == ' ' || *v == '\t') ++v;
        if (*v == '\0') continue;
        if (std::strcmp(key, "RATED_HP") == 0) {
            if (ratedSeen) continue;
            ratedSeen = true;
            G_hp.ratedTenths = EngSat(int64_t{IntValue(v)} * 10);
            if (G_hp.ratedTenths != 0) G_hp.percentFactor = 1000.0f / static_cast<float>(G_hp.ratedTenths);
            continue;
        }
        if (std::strcmp(key, "ENABLE") == 0) {
            if (enableSeen) continue;
            enableSeen = true;
            G_hp.enable = IntValue(v);
            G_instLimits[HP].ENABLE = G_hp.enable;
            continue;
        }
        for (int k = 0; k < 5; ++k) {
            const int32_t n = RowKey(key, kRowKeys[k]);
            if (n == 0 || seen[k][n]) continue;
            seen[k][n] = true;
            value[k][n] = (k == 0 || k == 3) ? IntValue(v) : TenthsValue(v);
        }
    }
    for (int32_t n = 1; n <= kHpMaxRows; ++n) {
        if (seen[0][n]) {
            const int32_t r = G_hp.numRpm++;
            G_hp.rpmRows[r] = {value[0][n], value[1][n]};
            G_hp.map75Rows[r] = {value[0][n], value[2][n]};
        }
        if (seen[3][n]) {
            const int32_t r = G_hp.numAlt++;
            G_hp.altRows[r] = {value[3][n], value[4][n]};
        }
    }
}

void BuildHorsepowerPieces() {
    const int32_t nRpm = Rows(G_hp.numRpm);
    if (nRpm >= 3) {
        const float p55 = static_cast<float>(G_hp.ratedTenths) * 0.55f;
        const float p75 = static_cast<float>(G_hp.ratedTenths) * 0.75f;
        for (int32_t i = 0; i <= nRpm - 2; ++i) {
            const float m55 = static_cast<float>(G_hp.rpmRows[i].value);
            const float m75 = static_cast<float>(G_hp.map75Rows[i].value);
            const float slope = CalcSlope(m55, p55, m75, p75);
            G_hp.rpmPieces[i] = {slope, CalcIntercept(m55, p55, slope), G_hp.rpmRows[i].key};
        }
        G_hp.rpmPieces[nRpm - 1] = G_hp.rpmPieces[nRpm - 2];
    }
    const int32_t nAlt = Rows(G_hp.numAlt);
    if (nAlt >= 3) {
        for (int32_t i = 0; i <= nAlt - 2; ++i) {
            const HP_ROW& a = G_hp.altRows[i];
            const HP_ROW& b = G_hp.altRows[i + 1];
            const float slope = CalcSlope(static_cast<float>(a.key), static_cast<float>(a.value),
                                          static_cast<float>(b.key), static_cast<float>(b.value));
            G_hp.altPieces[i] = {slope, CalcIntercept(static_cast<float>(a.key), static_cast<float>(a.value), slope),
                                 a.key};
        }
        G_hp.altPieces[nAlt - 1] = G_hp.altPieces[nAlt - 2];
    }
}

// Feet, truncated and saturated.
int32_t Feet(float f) { return EngSatD(static_cast<double>(f)); }

}  // namespace

bool WriteHorsepowerFile() {
    ClearCfgPairs();
    int n = 0;
    StageCfgPair(n++, "RATED_HP", "%d", static_cast<int>(G_hp.ratedTenths / 10));
    StageCfgPair(n++, "ENABLE", "%d", G_hp.enable != 0 ? 1 : 0);
    char key[32];
    for (int32_t i = 0; i < Rows(G_hp.numRpm); ++i) {
        std::snprintf(key, sizeof key, "RPM_%d", static_cast<int>(i + 1));
        StageCfgPair(n++, key, "%d", static_cast<int>(G_hp.rpmRows[i].key));
        std::snprintf(key, sizeof key, "MAP55_%d", static_cast<int>(i + 1));
        StageTenths(n++, key, G_hp.rpmRows[i].value);
        std::snprintf(key, sizeof key, "MAP75_%d", static_cast<int>(i + 1));
        StageTenths(n++, key, G_hp.map75Rows[i].value);
    }
    for (int32_t i = 0; i < Rows(G_hp.numAlt); ++i) {
        std::snprintf(key, sizeof key, "ALT_%d", static_cast<int>(i + 1));
        StageCfgPair(n++, key, "%d", static_cast<int>(G_hp.altRows[i].key));
        std::snprintf(key, sizeof key, "HPDELTA_%d", static_cast<int>(i + 1));
        StageTenths(n++, key, G_hp.altRows[i].value);
    }
    const bool ok = writedatabyline(n, kCfgHorsepower, CFG_EXT_QXD) > 0;
    ShowMessage(ok ? 6 : 2, 320, 240, kMessageTicks, "Writing HORSEPWR.QXD ... %s", ok ? "DONE" : "ERROR");
    return ok;
}

void LoadHorsepowerFile() {
    // A refused file is neither applied nor replaced: the table in memory
    // stays and the power reads as failed until a good read.
    const EngineFileRead read = ReadEngineFile(kHorsepowerRules);
    if (read == ENG_READ_REFUSED) return;
    G_hp = {};
    if (read != ENG_READ_GOOD) {  // absent or empty: the default table
        FillDefaultTable();
        WriteHorsepowerFile();
        G_hp = {};
        if (ReadEngineFile(kHorsepowerRules) != ENG_READ_GOOD) {
            FillDefaultTable();
            WriteHorsepowerFile();
            return;
        }
    }
    ParseHorsepower();
    BuildHorsepowerPieces();
}

void ComputeHorsepower() {
    const float rpm = static_cast<float>(G_instValue[RPM].value) * 0.1f;
    const float map = static_cast<float>(G_instValue[MANIFOLD].value);
    const float temp = static_cast<float>(G_instValue[OAT].value);
    const bool oatValid = G_instValue[OAT].sensorValid == 1;
    int32_t a = 0, p = 0;
    if (G_modules[MOD_AIR].hwMode != OFFLINE && G_FlightData.airValid != 0) {
        a = Feet(G_FlightData.airBaroAlt);
        p = Feet(G_FlightData.airPressAlt);
    } else if (G_FlightData.gpsValid != 0 && G_FlightData.gpsAlt != kNoGpsAltitude) {
        a = p = Feet(G_FlightData.gpsAlt);
    }
    const bool inputsValid = G_instValue[MANIFOLD].sensorValid == 1 && G_instValue[RPM].sensorValid == 1;
    if (!(rpm > 500.0f) || !inputsValid) {
        G_hp.hpTenths = 0;
        G_hp.percentTenths = 0;
        G_hp.valid = inputsValid ? 1 : 0;
        return;
    }
    double c = 0.0;
    const int32_t nAlt = Rows(G_hp.numAlt);
    if (nAlt > 2) {
        // The piece is the one that holds the altitude the correction is taken at.
        const int32_t i = FindCalSegment(G_hp.altPieces, nAlt, a);
        if (i >= 0 && i < kHpMaxRows) c = G_hp.altPieces[i].offset + static_cast<double>(a) * G_hp.altPieces[i].slope;
    }
    const int32_t i = FindCalSegment(G_hp.rpmPieces, Rows(G_hp.numRpm), EngSatD(static_cast<double>(rpm)));
    if (i < 0) {
        G_hp.hpTenths = 0;
        G_hp.percentTenths = 0;
        G_hp.valid = 0;
        return;
    }
    // The pressure corrected for the air's deviation from the standard
    // temperature at the altitude; without a valid OAT (no sensor, or its
    // curve refused) the air is taken as standard and nothing is corrected.
    const float corr = oatValid ? temp - 590.0f + static_cast<float>(p) * 0.036f : 0.0f;
    const double m = static_cast<double>(map) + static_cast<double>(corr) * -0.017;
    const double h = G_hp.rpmPieces[i].offset + m * G_hp.rpmPieces[i].slope + c;
    if (h > G_hp.ratedTenths) {
        G_hp.hpTenths = G_hp.ratedTenths;
    } else if (!(h >= 0.0)) {
        G_hp.hpTenths = 0;  // below zero, or no number at all
    } else {
        G_hp.hpTenths = EngSatD(h + 0.5);
    }
    G_hp.percentTenths = EngRound(static_cast<double>(G_hp.hpTenths) * G_hp.percentFactor);
    G_hp.valid = 1;
}

void ResetHorsepowerState() { G_hp = {}; }
