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
// The file's line (counted from 1) of each pair the last readdatabyline stored.
extern int32_t G_cfgPairLine[kCfgMaxPairs];
// How the last readdatabyline went. It stores what it can either way; an owner
// that must not use a file read only in part checks badLine.
struct CFG_READ_STATE {
    int32_t found;        // 1 when the file was there and opened
    int32_t badLine;      // the first line the file cannot be taken by, from 1 (1 for an empty file); 0 none
    const char* badWhat;  // what was wrong with it, nullptr when nothing
    int32_t lines;        // line reads made (a line over 256 bytes is several reads)
    int32_t cutLine;      // the last line when no newline ends it, else 0
    int32_t nonTextLine;  // the first line holding a control byte other than tab, CR, LF, else 0
};
extern CFG_READ_STATE G_cfgRead;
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
// most 256 bytes. Returns 1 when at least one pair was stored, else 0. As the
// format has it, a line that does not begin with a letter or digit (a comment,
// a blank line, a line of blanks) is skipped, and so is a byte-order mark at the
// start of the file; a line without a comma is a key with an empty value. Notes
// in G_cfgRead the first line the file cannot be taken by: an empty file, a
// control byte, a line longer than one read, more than 1024 lines, or a last
// line without its newline that is no whole pair (a key without a comma or
// with a blank value: the file was cut inside it).
int readdatabyline(int32_t nameIndex, int32_t extIndex);

// Whether pair i of the last read is the file's last line, which no newline
// ends.
bool CfgPairOpen(int i);
// Whether pair i of the last read is a value cut short: the file's last line,
// without its newline, whose key needs a number (`number`) and whose value is
// not one to its end. The owners of the files hold their pairs against this
// along with the reader's own notes.
bool CfgPairCut(int i, bool number);
// A whole decimal integer: blanks, a sign, digits, then only blanks or CR.
bool CfgWholeNumber(const char* value, long long* out);
// A whole decimal number: as above, with a fraction of at least one digit allowed.
bool CfgWholeDecimal(const char* value);
// The line after the last pair read, where a key missing at the end would be.
int32_t CfgLineAfterPairs();

// Start-up: removes the "cfg/*.tmp" files that a write interrupted before its
// rename left behind. The count removed.
int RemoveCfgLeftovers();
// Builds "cfg/NAME.EXT" (or "cfg/NAME") into out; false for a bad index.
bool CfgFilePath(int32_t nameIndex, int32_t extIndex, char* out, size_t outSize);
// Whether the configuration file exists; its "./cfg/..." path goes into rel.
bool CfgFileExists(int32_t nameIndex, int32_t extIndex, char* rel, size_t relSize);

// The key sets of the calibration and configuration files (staged and applied
// by the SYSTEM configuration, attitude/syscfg.h).
constexpr int32_t CFG_SET_ENGINE = 0;
constexpr int32_t CFG_SET_AIRDATA = 2;
constexpr int32_t CFG_SET_SYSTEM = 3;
constexpr int32_t CFG_SET_EGTCHT = 5;
constexpr int32_t CFG_SET_TANKS = 6;
constexpr int32_t CFG_SET_AOA = 16;
