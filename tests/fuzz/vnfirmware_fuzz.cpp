// The VectorNav firmware upgrade's readers: the version file and the image in
// home/root, both from the input, then the boot loader's banner and its
// replies through port 0's ring.
//
// Input: a flags byte (bit 0 the aircraft moving, bits 1-2 the unit's
// firmware), the version file's length (16 bits, little-endian) and text, the
// image's length and text, then one byte per boot-loader reply (its code).
// The upgrade's state and its record table must stay inside their bounds
// whatever the files hold, and no record may come from outside home/root.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "attitude/airdata_sampling.h"
#include "attitude/ahrs_drivers.h"
#include "attitude/vectornav.h"
#include "attitude/vnfirmware.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "svn/flightdata_merge.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void Feed(const std::string& bytes) {
    SerialRxPut(0, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    FrameVnMsg(0);
}

std::string Sentence(const std::string& body) {
    char sum[8];
    if (G_VnInfo.checksumMode == 16) snprintf(sum, sizeof sum, "%04X", VnChecksum16(body.data(), body.size()));
    else snprintf(sum, sizeof sum, "%02X", VnChecksum8(body.data(), body.size()));
    return "$" + body + "*" + sum + "\r\n";
}

void Check() {
    const VN_BOOT& b = G_VnState.boot;
    if (b.recordCount < 0 || b.recordCount > kVnMaxRecords) abort();
    if (b.blockIndex < 0 || b.blockIndex > b.recordCount) abort();
    if (b.checksumRepeats < 0 || b.checksumRepeats >= kVnMaxChecksumRepeats) abort();
    if (G_VnInfo.checksumMode != 8 && G_VnInfo.checksumMode != 16) abort();
    for (int32_t i = 0; i < b.recordCount; ++i)
        if (std::strlen(VnImageRecord(i)) >= static_cast<size_t>(kVnMaxRecordLine)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t flags = in.Byte();
    size_t infoSize = 0, imageSize = 0;
    const uint8_t* info = in.Take(in.Le16(), &infoSize);
    const uint8_t* image = in.Take(in.Le16(), &imageSize);

    TickUseManualClock(0x30000000u);
    ResetSerialState();
    ResetNVRamState();
    ResetAhrsState();
    ResetVnState();
    G_Serial[0].func = 35;
    G_Serial[0].fpFramer = FrameVnMsg;
    G_Serial[0].fpMsgParse = ParseVnMsg;
    G_AhrsPort = 0;
    G_AhrsModel = 5;
    G_AirData.ias = (flags & 1) ? 900 : 0;
    G_FlightData.groundSpeed = 0.0f;
    static const char* const kUnit[] = {"1.1.144.2", "0.0.0.0", "999.999.999.999", "3.0.0.1"};
    const char* unit = kUnit[(flags >> 1) & 3];
    snprintf(G_VnInfo.firmwareText, sizeof G_VnInfo.firmwareText, "%s", unit);
    G_VnInfo.firmwareNumber = VnFirmwareNumber(unit);

    fuzz::RemoveFile("ahrsInfo.txt");
    fuzz::RemoveFile("fw.vnx");
    fuzz::WriteFile("ahrsInfo.txt", info, infoSize);
    fuzz::WriteFile("fw.vnx", image, imageSize);
    // A file outside home/root that a traversing name could reach.
    fuzz::WriteFile("/outside.vnx", ":OUTSIDE\n", 9);
    CheckVnFirmware(0);
    Check();
    for (int32_t i = 0; i < G_VnState.boot.recordCount; ++i)
        if (std::strstr(VnImageRecord(i), "OUTSIDE") != nullptr && memmem(image, imageSize, "OUTSIDE", 7) == nullptr)
            abort();
    if (G_VnState.boot.recordCount == 0) return 0;

    Feed(Sentence("VNFWU"));
    FrameVnMsg(0);
    Feed("VectorNav Bootloader v1.2.0.4\r\n");
    Check();
    size_t n = 0;
    const uint8_t* codes = in.Rest(&n);
    for (size_t i = 0; i < n && G_VnState.boot.bootMode; ++i) {
        char body[16];
        snprintf(body, sizeof body, "VNBLD,%02X", codes[i] % 20);
        Feed(Sentence(body));
        TickAdvanceManual(100);
        Check();
    }
    return 0;
}
