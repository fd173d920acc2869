// The engine's configuration and calibration files are used whole or not at
// all. A file that cannot be read whole (cut inside its last line, bytes that
// are no text, a key of the file without its number, calibration points or a
// block of keys the unit's writer always writes missing, nothing the file
// holds) is refused: one log line names the file and the line, none of its
// pairs is applied, and the values it feeds read as failed until a read of it
// is good. Comments, blank lines and keys of other versions are passed over.
// An absent file is no refusal: the values keep their defaults as before.
#pragma once
#include <cstddef>
#include <cstdint>

enum EngineFile : int32_t {
    ENG_FILE_ENGINE_QXD,  // limits and options: every engine instrument
    ENG_FILE_ENGINE_QXC,  // the curves of the engine's analog sensors
    ENG_FILE_EGTCHT,      // the EGT, TIT and CHT curves
    ENG_FILE_TANKS,       // the tank tables
    ENG_FILE_HORSEPWR,    // the percent-horsepower table
    ENG_FILE_COUNT
};

enum EngineFileRead : int32_t { ENG_READ_ABSENT, ENG_READ_GOOD, ENG_READ_EMPTY, ENG_READ_REFUSED };

// What a key is to a file: none of its keys, a key with a decimal number (or
// with one or nothing), or a key with a text.
enum EngineKeyKind : int32_t {
    ENG_KEY_UNKNOWN,
    ENG_KEY_NUMBER,
    ENG_KEY_NUMBER_OR_BLANK,  // a blank value is passed over by the file's reader
    ENG_KEY_TEXT
};

struct ENGINE_FILE_RULES {
    EngineFile file;
    int32_t nameIndex, extIndex;  // of the key/value file layer
    EngineKeyKind (*keyKind)(const char* key);
    // The first key the staged pairs lack although the file's other keys call
    // for it, written into key; false when nothing is missing. May be null.
    bool (*missingKey)(char* key, size_t size);
};

// Bit (1 << EngineFile) set while that file's last read was refused.
extern uint32_t G_engFilesRefused;

// Reads the file into the staging arrays and holds it against its rules. A
// refused or empty file is logged ("ERROR: cfg/NAME.EXT line N: what, file
// refused") and marked; a good or absent one clears the mark.
EngineFileRead ReadEngineFile(const ENGINE_FILE_RULES& rules);
bool EngineFileRefused(EngineFile file);

// The value of inst is measured here through a curve or table of a refused
// file, or shown against the limits of a refused ENGINE.QXD.
bool EngineValueRefused(int32_t inst);

// The value of the first staged pair with exactly this key, or nullptr.
const char* FindStagedValue(const char* key);

// A calibration table's points of one name ("TANK_1", "EGT", "OIL_PSI"...):
// when its "NAME.NUM_CAL_PTS" is staged with a count of 1..maxPoints, each of
// those points needs every field ("NAME.FIELDk", k from firstIndex). Writes the
// first key missing into key and returns true.
bool CalPointsMissing(const char* name, int32_t maxPoints, int32_t firstIndex, const char* const* fields,
                      int fieldCount, char* key, size_t size);
// text is the decimal number of an index first..last exactly as written: no
// sign, no leading zero, nothing after.
bool IndexText(const char* text, int32_t first, int32_t last);
// The field of a calibration curve's key after "NAME.": the count, the three
// temperature words, or DISPLAY_VALUE_k / AD_VALUE_k with k 1..24.
bool CalCurveField(const char* field);
