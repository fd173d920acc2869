// METAR decoding: the words of a report sorted into the fields of a
// METAR_RECORD, visibility and ceiling as numbers and the flight category.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/log_sites.h"
#include "core/syslog.h"
#include "records/map_view_record.h"
#include "weather/wxstation.h"

namespace {
constexpr int kLineMax = 180;

enum : int {
    kStType = 0,
    kStStation = 1,
    kStTime = 2,
    kStModifier = 3,
    kStWind = 4,
    kStVarWind = 5,
    kStVisibility = 6,
    kStRunway = 7,
    kStWeather = 8,
    kStClouds = 9,
    kStVertVis = 10,
    kStTemp = 11,
    kStAltimeter = 12,
    kStRemarks = 13,
};

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Has(const char* word, const char* part) { return std::strstr(word, part) != nullptr; }
bool Starts(const char* word, const char* prefix) { return std::strncmp(word, prefix, std::strlen(prefix)) == 0; }

// Copies at most max characters of the word into the field (cleared first).
template <size_t N>
void Put(char (&field)[N], const char* word, size_t max) {
    const size_t n = strnlen(word, max < N - 1 ? max : N - 1);
    std::memcpy(field, word, n);
    field[n] = '\0';
}

// Appends the word, counted as at most `counted` characters, after a space
// when the field is not empty, when the new length stays within limit.
template <size_t N>
bool Append(char (&field)[N], const char* word, size_t counted, size_t limit) {
    const size_t have = strnlen(field, N);
    const size_t w = strnlen(word, counted);
    if (have + w + 1 > limit) return false;
    size_t at = have;
    if (have != 0) field[at++] = ' ';
    std::memcpy(field + at, word, w);
    field[at + w] = '\0';
    return true;
}

// The leading decimal number of a text, 0 without digits (at most 7 digits
// are read, so no text overflows it).
int32_t Number(const char* s) {
    int32_t v = 0;
    for (int i = 0; i < 7 && Digit(s[i]); ++i) v = v * 10 + (s[i] - '0');
    return v;
}

bool WeatherWord(const char* w) {
    static constexpr const char* kPairs[] = {"MI", "BR", "BC", "BL", "DU", "DR", "DZ", "FG", "FC", "FU", "FZ", "GR", "GS",
                                             "PL", "PR", "PO", "PY", "SH", "SA", "SN", "SG", "SS", "SQ", "VC", "VA"};
    if (std::strchr("+-HIRTU", w[0]) != nullptr) return true;
    for (const char* p : kPairs)
        if (w[0] == p[0] && w[1] == p[1]) return true;
    return false;
}

// A visibility word in metres: four digits and nothing else.
bool MetricVisibility(const char* w) {
    return std::strlen(w) == 4 && Digit(w[0]) && Digit(w[1]) && Digit(w[2]) && Digit(w[3]);
}

// Offers the word to the state; returns 1 and moves *state on when taken.
bool Take(int* state, const char* w, METAR_RECORD* m, const char* line) {
    switch (*state) {
    case kStType: Put(m->type, w, 2); *state = kStStation; return true;
    case kStStation: Put(m->icao, w, 4); *state = kStTime; return true;
    case kStTime: Put(m->time, w, 9); *state = kStModifier; return true;
    case kStModifier:
        if (!Starts(w, "AUT") && !Starts(w, "COR")) return false;
        *state = kStWind;
        return true;
    case kStWind:
        if (!Has(w, "KT") && !Has(w, "MPS")) return false;
        Put(m->wind, w, 19);
        *state = kStVarWind;
        return true;
    case kStVarWind:
        if (!(Digit(w[0]) && Digit(w[1]) && Digit(w[2]) && w[3] == 'V' && Digit(w[4]) && Digit(w[5]) && Digit(w[6])))
            return false;
        Append(m->wind, w, 8, 28);
        *state = kStVisibility;
        return true;
    case kStVisibility: {
        const bool sm = Has(w, "SM");
        if (!sm && std::strchr(w, '/') != nullptr) return false;
        if (!(Digit(w[0]) || ((w[0] == 'M' || w[0] == 'P') && Digit(w[1])) || Starts(w, "CA"))) return false;
        Append(m->visi, w, 19, 18);
        const bool more = !sm && w[0] != 'C' && Number(w) <= 500;
        *state = more ? kStVisibility : kStRunway;
        return true;
    }
    case kStRunway:
        if (!(w[0] == 'R' && Digit(w[1]))) return false;
        Put(m->rvr, w, 39);
        return true;
    case kStWeather:
        if (!WeatherWord(w)) return false;
        if (!Append(m->wthr, w, 15, 38) && LogSiteDue(kLogSiteMetarFields))
            SysLog("WX: tmmwg (%d/%d) %.10s/%.10s\n", static_cast<int>(strnlen(m->wthr, sizeof m->wthr)),
                   static_cast<int>(strnlen(w, 15)), w, line);
        return true;
    case kStClouds:
        if (std::strchr("FBCSON", w[0]) == nullptr) return false;
        if (!Append(m->clds, w, 15, 38) && LogSiteDue(kLogSiteMetarFields)) SysLog("WX: tmmcg (%s)\n", line);
        return true;
    case kStVertVis:
        if (!Starts(w, "VV")) return false;
        Put(m->vvis, w, 9);
        *state = kStTemp;
        return true;
    case kStTemp:
        if (!((Digit(w[0]) || w[0] == 'M') && std::strchr(w, '/') != nullptr)) return false;
        Put(m->temp, w, 9);
        *state = kStAltimeter;
        return true;
    case kStAltimeter:
        if (w[0] != 'A' && w[0] != 'Q') return false;
        Put(m->baro, w, 5);
        *state = kStRemarks;
        return true;
    default:
        Append(m->rmrk, w, 15, 148);
        return true;
    }
}

// Visibility in hundredths of a statute mile from the visibility words.
uint32_t Visibility(const METAR_RECORD& m, const char* line) {
    if (m.visi[0] == '\0') return 99999;
    char words[sizeof m.visi];
    std::memcpy(words, m.visi, sizeof words);
    uint32_t bvis = 0;
    char* save = nullptr;
    for (char* w = strtok_r(words, " ", &save); w != nullptr; w = strtok_r(nullptr, " ", &save)) {
        if (w[0] == 'P' && Digit(w[1])) return 99999;
        if (w[0] == 'M' && Digit(w[1])) return 25;
        if (Has(w, "CAVOK")) return 100000;
        if (std::strchr(w, '/') != nullptr) {
            int n = 0, d = 0;
            const int rv = std::sscanf(w, "%d/%dSM", &n, &d);
            if (rv == 2 && d > 0 && n >= 0) {
                bvis += static_cast<uint32_t>(static_cast<int64_t>(n) * 100 / d);
            } else {
                if (LogSiteDue(kLogSiteMetarFields)) {
                    SysLog("(%s)", line);
                    SysLog("c=%s rv=%d n=%d d=%d\n", w, rv, n, d);
                }
            }
            continue;
        }
        if (Digit(w[0])) {
            // Four digits without a unit are metres (1600 m is 0.99 statute miles).
            if (MetricVisibility(w)) return bvis + static_cast<uint32_t>(Number(w) * 100 / 1609.344);
            return bvis + static_cast<uint32_t>(Number(w)) * 100;
        }
        if (LogSiteDue(kLogSiteMetarFields)) SysLog("WX: wmv (%s)(%s)\n", line, m.visi);
    }
    return bvis;
}

// Ceiling in feet: the first broken or overcast layer, or a vertical
// visibility when that is lower (an obscured sky is a ceiling too).
int32_t Ceiling(const METAR_RECORD& m) {
    int32_t clng = 99999;
    if (m.clds[0] != '\0') {
        clng = 100000;
        char words[sizeof m.clds];
        std::memcpy(words, m.clds, sizeof words);
        char* save = nullptr;
        for (char* w = strtok_r(words, " ", &save); w != nullptr; w = strtok_r(nullptr, " ", &save)) {
            if (Has(w, "CLR")) break;
            if ((Has(w, "BKN") || Has(w, "OVC")) && std::strlen(w) > 3) {
                const int32_t h = Number(w + 3) * 100;
                if (h < clng) clng = h;
                break;
            }
        }
    }
    if (Starts(m.vvis, "VV") && Digit(m.vvis[2])) {
        const int32_t vv = Number(m.vvis + 2) * 100;
        if (clng >= 99999 || vv < clng) clng = vv;
    }
    return clng;
}
}  // namespace

int WX_DecodeMetar(const char* line, METAR_RECORD* record) {
    if (record == nullptr) return 0;
    std::memset(record, 0, sizeof *record);
    if (line == nullptr) return 0;
    char text[kLineMax + 1];
    const size_t n = strnlen(line, kLineMax);
    std::memcpy(text, line, n);
    text[n] = '\0';

    int state = G_mapWeatherDevice == 2 ? kStStation : kStType;
    char* save = nullptr;
    for (char* w = strtok_r(text, " \n", &save); w != nullptr; w = strtok_r(nullptr, " \n", &save)) {
        if (Starts(w, "RMK")) {
            state = kStRemarks;
        } else if (w[0] == '/' || w[1] == '/') {
            // Groups of slashes say "not reported". A leading fraction is the
            // visibility itself ("3/4SM") when none has been read yet; after a
            // whole number ("1 1/2SM") it is dropped.
            const bool fraction = state <= kStVisibility && record->visi[0] == '\0' && Digit(w[0]) && Has(w, "SM");
            if (!fraction) continue;
        }
        while (!Take(&state, w, record, line)) ++state;
    }

    record->bvis = Visibility(*record, line);
    record->clng = Ceiling(*record);
    const int32_t c = record->clng;
    record->flags |= c < 500 ? kMetarLifr : c < 1000 ? kMetarIfr : c <= 2999 ? kMetarMvfr : kMetarVfr;
    const uint32_t v = record->bvis;
    record->flags |= v <= 99 ? kMetarLifr : v < 300 ? kMetarIfr : v < 500 ? kMetarMvfr : kMetarVfr;
    if (record->clng != 99999 && record->bvis != 99999) record->flags |= kMetarValid;
    return 1;
}

void WX_LogMetarRecord(const METAR_RECORD* m) {
    if (m == nullptr) return;
    SysLog(" type = %.4s\n", m->type);
    SysLog(" icao = %.8s\n", m->icao);
    SysLog(" time = %.12s\n", m->time);
    SysLog(" wind = %.30s\n", m->wind);
    SysLog(" visi = %.20s\n", m->visi);
    SysLog(" rvr  = %.42s\n", m->rvr);
    SysLog(" bvis = %u\n", m->bvis);
    SysLog(" wthr = %.40s\n", m->wthr);
    SysLog(" clds = %.40s\n", m->clds);
    SysLog(" vvis = %.12s\n", m->vvis);
    SysLog(" clng = %d\n", m->clng);
    SysLog(" temp = %.12s\n", m->temp);
    SysLog(" baro = %.8s\n", m->baro);
    SysLog(" rmrk = %.150s\n", m->rmrk);
    SysLog(" flags = 0x%x\n", m->flags);
}
