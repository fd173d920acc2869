// nvram_tool: shows and edits a settings record file (./qxsnvram1, ./qxsnvram2)
// by field name, with the program's own record definition. A file it writes
// gets a fresh CRC, so the display accepts it at its next start.
//
//   nvram_tool show FILE                   every field as "name = value", then the CRC state
//   nvram_tool get FILE FIELD              the value of one field
//   nvram_tool set FILE... FIELD=VALUE...  sets fields in each file (give both copies)
//   nvram_tool init FILE...                writes factory-default records
//
// Array fields are named with their index: knobFuncMask[1], apGains[19].
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/hooks.h"
#include "core/nvram.h"
#include "instruments/autopilot.h"

namespace {

enum class Type { I8, U8, I16, U16, I32, U32, F32, F64, Chars };

struct Field {
    std::string name;
    size_t offset;
    Type type;
    size_t size;
};

template <typename T>
constexpr Type TypeOf() {
    if constexpr (std::is_same_v<T, int8_t>) return Type::I8;
    if constexpr (std::is_same_v<T, uint8_t>) return Type::U8;
    if constexpr (std::is_same_v<T, int16_t>) return Type::I16;
    if constexpr (std::is_same_v<T, uint16_t>) return Type::U16;
    if constexpr (std::is_same_v<T, int32_t>) return Type::I32;
    if constexpr (std::is_same_v<T, uint32_t>) return Type::U32;
    if constexpr (std::is_same_v<T, float>) return Type::F32;
    if constexpr (std::is_same_v<T, double>) return Type::F64;
    return Type::Chars;
}

std::vector<Field> Fields() {
    std::vector<Field> f;
#define SCALAR(name) \
    f.push_back({#name, offsetof(NVRAM_RECORD, name), TypeOf<decltype(NVRAM_RECORD::name)>(), sizeof(NVRAM_RECORD::name)})
#define ARRAY(name, elem, count)                                                                 \
    for (int i = 0; i < (count); ++i)                                                            \
        f.push_back({std::string(#name) + "[" + std::to_string(i) + "]",                          \
                     offsetof(NVRAM_RECORD, name) + i * sizeof(elem), TypeOf<elem>(), sizeof(elem)})
    SCALAR(majorRel);
    SCALAR(minorRel);
    SCALAR(bugFix);
    SCALAR(adminUser);
    SCALAR(clockMode);
    SCALAR(timeZone);
    SCALAR(clockFormat);
    SCALAR(masterVolume);
    SCALAR(screenConfig);
    SCALAR(serialDebugOn);
    SCALAR(dimLevel);
    SCALAR(netDebugLogsOn);
    SCALAR(screenEnable);
    SCALAR(lastLatitude);
    SCALAR(lastLongitude);
    ARRAY(knobFuncMask, uint32_t, 2);
    SCALAR(apInitDone);
    SCALAR(ccflBacklight);
    SCALAR(apPitchMode);
    SCALAR(systemType);
    f.push_back({"icVersion", offsetof(NVRAM_RECORD, icVersion), Type::Chars, 2});
    SCALAR(bootCount);
    SCALAR(serialNum);
    SCALAR(batTestSeconds);
    SCALAR(systemMode);
    SCALAR(galsUsed);
    SCALAR(galsRem);
    SCALAR(knobAdjust);
    SCALAR(fuelCompMode);
    SCALAR(hobbsTime);
    SCALAR(tachTime);
    SCALAR(todayTime);
    SCALAR(todayDate);
    SCALAR(lastFlight);
    SCALAR(cylGaugeType);
    SCALAR(airItemWord);
    SCALAR(oatUnits);
    SCALAR(windsGaugeOn);
    SCALAR(daltGaugeOn);
    SCALAR(tasGaugeOn);
    SCALAR(pitchAdj);
    SCALAR(headingAdj);
    SCALAR(ahrsDebug);
    SCALAR(targetType);
    SCALAR(rollScaleOn);
    SCALAR(headingOn);
    SCALAR(aoaGaugeOn);
    SCALAR(aoaDeclutterOn);
    SCALAR(rollAdj);
    SCALAR(gMeterOn);
    SCALAR(gMeterMax);
    SCALAR(gMeterMin);
    SCALAR(apVertMode);
    SCALAR(apLatMode);
    SCALAR(apMinSpd);
    SCALAR(apMaxSpd);
    SCALAR(vsBug);
    ARRAY(apGains, uint16_t, 20);
    SCALAR(svnAltMode);
    SCALAR(svnFlags);
    SCALAR(svnTawsMinSpd);
    SCALAR(slipSens);
    SCALAR(displayOpts);
    SCALAR(mapOpts);
    SCALAR(navFlags);
    SCALAR(mapView);
    SCALAR(navSel);
    SCALAR(mapSrc);
    SCALAR(mapGps);
    SCALAR(serialCapture);
    SCALAR(baro);
    SCALAR(shotStamp);
    SCALAR(shotCount);
    SCALAR(hdgBug);
    SCALAR(altBug);
    SCALAR(savedAltitude);
    SCALAR(spdBug);
    SCALAR(minsBug);
    SCALAR(knobFuncs);
    SCALAR(timerPreset);
    SCALAR(wxOpts);
    SCALAR(wxOpts2);
    SCALAR(crc);
    SCALAR(writeCount);
    SCALAR(errorCount);
    SCALAR(eraseCount);
    SCALAR(lastWriteTick);
#undef SCALAR
#undef ARRAY
    return f;
}

const Field* FindField(const std::vector<Field>& fields, const char* name) {
    for (const Field& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

template <typename T>
T Load(const uint8_t* rec, size_t offset) {
    T v;
    std::memcpy(&v, rec + offset, sizeof v);
    return v;
}

template <typename T>
void Store(uint8_t* rec, size_t offset, T v) {
    std::memcpy(rec + offset, &v, sizeof v);
}

std::string Format(const uint8_t* rec, const Field& f) {
    char out[64];
    switch (f.type) {
        case Type::I8: snprintf(out, sizeof out, "%d", Load<int8_t>(rec, f.offset)); break;
        case Type::U8: snprintf(out, sizeof out, "%u", Load<uint8_t>(rec, f.offset)); break;
        case Type::I16: snprintf(out, sizeof out, "%d", Load<int16_t>(rec, f.offset)); break;
        case Type::U16: snprintf(out, sizeof out, "%u", Load<uint16_t>(rec, f.offset)); break;
        case Type::I32: snprintf(out, sizeof out, "%" PRId32, Load<int32_t>(rec, f.offset)); break;
        case Type::U32: snprintf(out, sizeof out, "%" PRIu32, Load<uint32_t>(rec, f.offset)); break;
        case Type::F32: snprintf(out, sizeof out, "%.7g", static_cast<double>(Load<float>(rec, f.offset))); break;
        case Type::F64: snprintf(out, sizeof out, "%.15g", Load<double>(rec, f.offset)); break;
        case Type::Chars: {
            std::string s;
            for (size_t i = 0; i < f.size; ++i) {
                char c = static_cast<char>(rec[f.offset + i]);
                s += (c >= 32 && c < 127) ? c : '.';
            }
            return s;
        }
    }
    return out;
}

// Parses a value for the field's type; integers accept decimal and 0x hex and
// must fit the field.
bool Parse(uint8_t* rec, const Field& f, const char* text) {
    char* end = nullptr;
    errno = 0;
    if (f.type == Type::F32 || f.type == Type::F64) {
        double d = std::strtod(text, &end);
        if (end == text || *end != '\0' || errno != 0) return false;
        if (f.type == Type::F32)
            Store<float>(rec, f.offset, static_cast<float>(d));
        else
            Store<double>(rec, f.offset, d);
        return true;
    }
    if (f.type == Type::Chars) {
        if (std::strlen(text) > f.size) return false;
        std::memset(rec + f.offset, 0, f.size);
        std::memcpy(rec + f.offset, text, std::strlen(text));
        return true;
    }
    long long v = std::strtoll(text, &end, 0);
    if (end == text || *end != '\0' || errno != 0) return false;
    long long lo = 0, hi = 0;
    switch (f.type) {
        case Type::I8: lo = INT8_MIN; hi = INT8_MAX; break;
        case Type::U8: lo = 0; hi = UINT8_MAX; break;
        case Type::I16: lo = INT16_MIN; hi = INT16_MAX; break;
        case Type::U16: lo = 0; hi = UINT16_MAX; break;
        case Type::I32: lo = INT32_MIN; hi = INT32_MAX; break;
        case Type::U32: lo = 0; hi = UINT32_MAX; break;
        default: break;
    }
    if (v < lo || v > hi) return false;
    const uint64_t u = static_cast<uint64_t>(v);
    for (size_t i = 0; i < f.size; ++i) rec[f.offset + i] = static_cast<uint8_t>(u >> (8 * i));
    return true;
}

bool ReadRecord(const char* path, uint8_t* rec) {
    FILE* fp = std::fopen(path, "rb");
    if (fp == nullptr) {
        std::fprintf(stderr, "nvram_tool: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    size_t n = std::fread(rec, 1, kNVRamSize, fp);
    std::fclose(fp);
    if (n != kNVRamSize) {
        std::fprintf(stderr, "nvram_tool: %s holds %zu bytes, not %zu\n", path, n, kNVRamSize);
        return false;
    }
    return true;
}

// Writes a temporary file beside the target and renames it over the target.
bool WriteRecord(const char* path, uint8_t* rec) {
    const uint32_t crc = NVRamCrc(rec);
    Store<uint32_t>(rec, offsetof(NVRAM_RECORD, crc), crc);
    std::string tmp = std::string(path) + ".tmp";
    FILE* fp = std::fopen(tmp.c_str(), "wb");
    bool ok = fp != nullptr && std::fwrite(rec, 1, kNVRamSize, fp) == kNVRamSize;
    if (fp != nullptr) ok = (std::fclose(fp) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path) != 0) {
        std::fprintf(stderr, "nvram_tool: cannot write %s\n", path);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: nvram_tool show FILE\n"
                 "       nvram_tool get FILE FIELD\n"
                 "       nvram_tool set FILE... FIELD=VALUE...\n"
                 "       nvram_tool init FILE...\n");
    return 2;
}

int Show(const char* path) {
    uint8_t rec[kNVRamSize];
    if (!ReadRecord(path, rec)) return 1;
    for (const Field& f : Fields()) std::printf("%s = %s\n", f.name.c_str(), Format(rec, f).c_str());
    const uint32_t stored = Load<uint32_t>(rec, offsetof(NVRAM_RECORD, crc));
    const uint32_t computed = NVRamCrc(rec);
    std::printf("crc check = %s (stored 0x%08" PRIx32 ", computed 0x%08" PRIx32 ")\n",
                stored == computed ? "good" : "BAD", stored, computed);
    return 0;
}

int Get(const char* path, const char* name) {
    uint8_t rec[kNVRamSize];
    if (!ReadRecord(path, rec)) return 1;
    const std::vector<Field> fields = Fields();
    const Field* f = FindField(fields, name);
    if (f == nullptr) {
        std::fprintf(stderr, "nvram_tool: no field %s\n", name);
        return 2;
    }
    std::printf("%s\n", Format(rec, *f).c_str());
    return 0;
}

int Set(int argc, char** argv) {
    std::vector<const char*> files, assignments;
    for (int i = 0; i < argc; ++i) (std::strchr(argv[i], '=') ? assignments : files).push_back(argv[i]);
    if (files.empty() || assignments.empty()) return Usage();
    const std::vector<Field> fields = Fields();
    int status = 0;
    for (const char* path : files) {
        uint8_t rec[kNVRamSize];
        if (!ReadRecord(path, rec)) {
            status = 1;
            continue;
        }
        for (const char* a : assignments) {
            std::string name(a, std::strchr(a, '=') - a);
            const char* value = std::strchr(a, '=') + 1;
            const Field* f = FindField(fields, name.c_str());
            if (f == nullptr || !Parse(rec, *f, value)) {
                std::fprintf(stderr, "nvram_tool: %s: bad field or value %s\n", path, a);
                return 2;  // nothing is written on a bad assignment
            }
        }
        if (!WriteRecord(path, rec)) status = 1;
    }
    return status;
}

int Init(int argc, char** argv) {
    if (argc == 0) return Usage();
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    G_serviceHooks.apDefaults = ApSetDefaults;  // the record's factory values include the autopilot's
    SetNVRamDefaults();
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        uint8_t rec[kNVRamSize];
        std::memcpy(rec, &G_NVRam, kNVRamSize);
        if (!WriteRecord(argv[i], rec)) status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "show" && argc == 3) return Show(argv[2]);
    if (cmd == "get" && argc == 4) return Get(argv[2], argv[3]);
    if (cmd == "set") return Set(argc - 2, argv + 2);
    if (cmd == "init") return Init(argc - 2, argv + 2);
    return Usage();
}
