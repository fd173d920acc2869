// The settings record as the program loads it at start: the two stored
// copies, the text export cfg/NVRAM.QXD when neither copy is good, the version
// upgrade and the export written afterwards; then the export read back as the
// restore does.
//
// Input: one byte of choices, then a record image (989 bytes; fewer make a
// short file), then the export's text. Choices: bit 0 gives the first copy a
// valid CRC, so that its fields are used and not just refused; bit 1 stores a
// second copy (the same bytes with a valid CRC and the next write count);
// bit 2 leaves the first copy out; bit 3 leaves the export out.
#include <cstdint>
#include <cstring>

#include "core/crc.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void WithCrc(uint8_t* image) {
    const uint32_t crc = CalcCrc32(image, kNVRamCrcSize);
    std::memcpy(image + kNVRamCrcSize, &crc, sizeof crc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    TickUseManualClock(5000);
    fuzz::Reader in(data, size);
    const uint8_t choice = in.Byte();
    size_t recordLen = 0;
    const uint8_t* record = in.Take(kNVRamSize, &recordLen);
    size_t textLen = 0;
    const uint8_t* text = in.Rest(&textLen);

    uint8_t image[kNVRamSize] = {};
    std::memcpy(image, record, recordLen);
    if (choice & 1) WithCrc(image);
    if (choice & 4)
        fuzz::RemoveFile(kNVRamPath1);
    else
        fuzz::WriteFile(kNVRamPath1, image, (choice & 1) ? kNVRamSize : recordLen);
    if (choice & 2) {
        uint32_t count;
        std::memcpy(&count, image + offsetof(NVRAM_RECORD, writeCount), sizeof count);
        count += 1;
        std::memcpy(image + offsetof(NVRAM_RECORD, writeCount), &count, sizeof count);
        WithCrc(image);
        fuzz::WriteFile(kNVRamPath2, image, kNVRamSize);
    } else {
        fuzz::RemoveFile(kNVRamPath2);
    }
    if (choice & 8)
        fuzz::RemoveFile("cfg/NVRAM.QXD");
    else
        fuzz::WriteFile("cfg/NVRAM.QXD", text, textLen);

    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    std::memset(&G_NVRamFiles, 0, sizeof G_NVRamFiles);
    ReadNVRam();
    UpgradeSettings();
    ExportNVRam();
    ImportNVRam();
    ExportNVRam();
    return 0;
}
