// Key/value configuration files of cfg/: one "KEY, value" pair per line. The
// owner of a file stages its pairs in G_cfgKeys/G_cfgValues and calls
// writedatabyline, or calls readdatabyline and walks the pairs it stored. The
// staging arrays are shared by every file and valid until the next read or
// staging; main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kCfgMaxPairs = 1024;
constexpr int kCfgTextSize = 96;     // 95 characters and the terminator
constexpr int kCfgLineRead = 256;    // one line read takes at most this many bytes
constexpr size_t kScratchSize = 5242880;

extern char G_cfgKeys[kCfgMaxPairs][kCfgTextSize];
extern char G_cfgValues[kCfgMaxPairs][kCfgTextSize];
extern int32_t G_cfgNumPairs;  // pairs stored by the last readdatabyline
// Shared 5 MiB work buffer; its contents do not outlive a call.
extern uint8_t G_scratchBuf[kScratchSize];

// Base names by file-name index (indexes 12 and 17 are unused).
constexpr int kCfgFileNameCount = 55;
extern const char G_cfgFileNames[kCfgFileNameCount][16];
// Extensions by extension index; index 15 means no extension.
constexpr int kCfgExtNone = 15;
extern const char G_cfgFileExts[kCfgExtNone][4];

// File-name indexes and extension indexes of the files of the core.
enum : int32_t { CFG_ENGINE = 0, CFG_AIRDATA = 2, CFG_SYSTEM = 3, CFG_EGTCHT = 5, CFG_NVRAM = 15, CFG_AOA = 16,
                 CFG_MONRC = 20 };
enum : int32_t { CFG_EXT_QXD = 0, CFG_EXT_QXC = 1 };

// Clears every staged pair.
void ClearCfgPairs();
// Sets pair i to the key and the formatted value (cut to 95 characters).
void StageCfgPair(int i, const char* key, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Writes pairs 0..count-1 to "cfg/NAME.EXT" (pairs whose key or value does not
// start with a printable character are left out). The new text goes to a
// temporary file that is flushed and then renamed over the old one, so the old
// file stays whole until the new one is. Returns the bytes written, 0 when the
// file cannot be written (the old file is untouched), -1 when count is not
// 1..1024.
int writedatabyline(int32_t count, int32_t nameIndex, int32_t extIndex);
// Reads "./cfg/NAME.EXT" into the staging arrays: at most 1024 line reads of at
// most 256 bytes. Returns 1 when at least one pair was stored, else 0.
int readdatabyline(int32_t nameIndex, int32_t extIndex);

// Builds "cfg/NAME.EXT" (or "cfg/NAME") into out; false for a bad index.
bool CfgFilePath(int32_t nameIndex, int32_t extIndex, char* out, size_t outSize);
