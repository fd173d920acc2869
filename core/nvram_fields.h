// The fields of the settings record as one table: name, byte offset, type,
// the range of a valid value, the factory default, and the key and text form
// of the field in the text export cfg/NVRAM.QXD. The factory reset, the
// start-up checks, the export, its import and the record tool all work from it,
// so a field's range is stated once.
#pragma once
#include <cstddef>
#include <cstdint>

enum class NVType : uint8_t { I8, U8, I16, U16, I32, U32, F32, F64, Chars };

// How a field is written in NVRAM.QXD.
enum class NVText : uint8_t {
    None,      // not exported
    Decimal,   // the value as a decimal integer
    Version,   // decimal; an export without all three version keys is not an export
    Degrees,   // degrees with exactly four decimals
    Whole,     // a float64 as a whole number, rounded half away from zero
    Tenths,    // float32 hours as a count of tenths
    CylGauge,  // "BAR" for 0, "ENG" for any other value
    Percent,   // an int32 in tenths of a percent, written as whole percent
    Bit0,      // bit 0 of the byte, 0 or 1
    Bit1,      // bit 1 of the byte, 0 or 1
};

struct NVField {
    const char* name;  // as the record tool names it; nullptr for a second view of a field (one bit)
    const char* key;   // key in NVRAM.QXD, nullptr when not exported
    int8_t line;       // line of the key in NVRAM.QXD (0..66), -1 when not exported
    uint16_t offset;
    uint8_t size;
    NVType type;
    NVText text;
    double min, max;   // a valid value lies in min..max ...
    double def;        // factory default (fields the factory reset keeps are listed as 0)
    uint32_t only;     // ... and, when not 0, is min + n for a bit n set here
};

extern const NVField G_nvFields[];
extern const int G_nvFieldCount;

// The field stored at this byte offset (its first row), or nullptr.
const NVField* NVFieldAt(size_t offset);
// The exported field of a key of NVRAM.QXD (case-insensitive), or nullptr.
const NVField* NVFieldByKey(const char* key);
// The field of a name as the record tool spells it, or nullptr.
const NVField* NVFieldByName(const char* name);

// The value of a numeric field of a record image.
double NVFieldGet(const void* record, const NVField& f);
// Stores a value that NVFieldValid accepted (or the field's default).
void NVFieldSet(void* record, const NVField& f, double value);
// True when the value lies in the field's range (never for NaN).
bool NVFieldValid(const NVField& f, double value);
// True when value may be stored in the field at this byte offset of the
// record: the one range check of a candidate value from outside (the display
// link), against the table. False for an offset where no field starts.
bool NVValueValid(size_t offset, double value);
