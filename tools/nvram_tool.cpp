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
#include <cfloat>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/hook_list.h"
#include "core/nvram.h"
#include "core/nvram_fields.h"

namespace {

// The record's fields as the program defines them, named as in the record
// definition; the second views of a field (single bits) are left out.
std::vector<const NVField*> Fields() {
    std::vector<const NVField*> f;
    for (int i = 0; i < G_nvFieldCount; ++i)
        if (G_nvFields[i].name != nullptr) f.push_back(&G_nvFields[i]);
    return f;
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

std::string Format(const uint8_t* rec, const NVField& f) {
    char out[64];
    switch (f.type) {
        case NVType::I8: snprintf(out, sizeof out, "%d", Load<int8_t>(rec, f.offset)); break;
        case NVType::U8: snprintf(out, sizeof out, "%u", Load<uint8_t>(rec, f.offset)); break;
        case NVType::I16: snprintf(out, sizeof out, "%d", Load<int16_t>(rec, f.offset)); break;
        case NVType::U16: snprintf(out, sizeof out, "%u", Load<uint16_t>(rec, f.offset)); break;
        case NVType::I32: snprintf(out, sizeof out, "%" PRId32, Load<int32_t>(rec, f.offset)); break;
        case NVType::U32: snprintf(out, sizeof out, "%" PRIu32, Load<uint32_t>(rec, f.offset)); break;
        case NVType::F32: snprintf(out, sizeof out, "%.7g", static_cast<double>(Load<float>(rec, f.offset))); break;
        case NVType::F64: snprintf(out, sizeof out, "%.15g", Load<double>(rec, f.offset)); break;
        case NVType::Chars: {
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
bool Parse(uint8_t* rec, const NVField& f, const char* text) {
    char* end = nullptr;
    errno = 0;
    if (f.type == NVType::F32 || f.type == NVType::F64) {
        double d = std::strtod(text, &end);
        if (end == text || *end != '\0' || errno != 0) return false;
        if (f.type == NVType::F32 && !(std::fabs(d) <= FLT_MAX)) return false;
        if (f.type == NVType::F32)
            Store<float>(rec, f.offset, static_cast<float>(d));
        else
            Store<double>(rec, f.offset, d);
        return true;
    }
    if (f.type == NVType::Chars) {
        if (std::strlen(text) > f.size) return false;
        std::memset(rec + f.offset, 0, f.size);
        std::memcpy(rec + f.offset, text, std::strlen(text));
        return true;
    }
    long long v = std::strtoll(text, &end, 0);
    if (end == text || *end != '\0' || errno != 0) return false;
    long long lo = 0, hi = 0;
    switch (f.type) {
        case NVType::I8: lo = INT8_MIN; hi = INT8_MAX; break;
        case NVType::U8: lo = 0; hi = UINT8_MAX; break;
        case NVType::I16: lo = INT16_MIN; hi = INT16_MAX; break;
        case NVType::U16: lo = 0; hi = UINT16_MAX; break;
        case NVType::I32: lo = INT32_MIN; hi = INT32_MAX; break;
        case NVType::U32: lo = 0; hi = UINT32_MAX; break;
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
    for (const NVField* f : Fields()) std::printf("%s = %s\n", f->name, Format(rec, *f).c_str());
    const uint32_t stored = Load<uint32_t>(rec, offsetof(NVRAM_RECORD, crc));
    const uint32_t computed = NVRamCrc(rec);
    std::printf("crc check = %s (stored 0x%08" PRIx32 ", computed 0x%08" PRIx32 ")\n",
                stored == computed ? "good" : "BAD", stored, computed);
    return 0;
}

int Get(const char* path, const char* name) {
    uint8_t rec[kNVRamSize];
    if (!ReadRecord(path, rec)) return 1;
    const NVField* f = NVFieldByName(name);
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
            const NVField* f = NVFieldByName(name.c_str());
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
    InstallLinkedHooks();  // the record's factory values include the autopilot's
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
