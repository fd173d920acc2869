// The flight-data files read back from storage: LOGCFGSD.QXD through the key
// reader into the export column list, and a store file (misaligned, cut,
// damaged, empty) through the CRC search and the export to the card. The
// first input byte sets the length of the LOGCFGSD text (x 4), the second the
// export's minutes; the store file is the rest.
#include <cstdint>
#include <cstring>

#include "core/datastore.h"
#include "core/files.h"
#include "core/sdcard.h"
#include "platform/paths.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void FuzzStore(fuzz::Reader& in) {
    ResetDatastoreState();
    G_logInterval = 5;
    G_sdCard.state = kSdCardReady;
    PlatformMakeDirs("/media/nand1");
    PlatformMakeDirs("/media/card");
    size_t cfgLen = 0, storeLen = 0;
    const size_t split = in.Byte() * 4u;
    const int32_t minutes = in.Byte() * 10;
    const uint8_t* cfg = in.Take(split, &cfgLen);
    const uint8_t* store = in.Rest(&storeLen);
    fuzz::WriteFile("cfg/LOGCFGSD.QXD", cfg, cfgLen);
    fuzz::WriteFile("/media/nand1/datastore", store, storeLen);
    fuzz::WriteFile("/media/nand1/datastore1", store, storeLen / 2);

    ReadLogCfgSD();
    int ended = 0;
    for (int i = 0; i < kLogExportColsRoom; ++i) {
        if (G_logExportCols[i] == kLogExportEnd) {
            ended = 1;
            break;
        }
        if (G_logExportCols[i] < 2 || G_logExportCols[i] >= kLogColumns) __builtin_trap();
    }
    if (!ended) __builtin_trap();

    // The reader never moves past the file.
    if (FileOpen("/media/nand1/datastore", kSlotDatastore, kFileRead, nullptr)) {
        DATASTORE_REC rec;
        for (int i = 0; i < 64; ++i) {
            ReadDatastoreRec(kSlotDatastore, &rec);
            if (FileTell(kSlotDatastore) > static_cast<long>(storeLen)) __builtin_trap();
        }
        FileClose(kSlotDatastore);
    }

    InitDatastore();
    StartDatastoreToSD(minutes);
    for (int steps = 0; G_datastore.exportActive && steps < 2000; ++steps)
        if (DatastoreToSDStep(50) > static_cast<int32_t>(kDatastoreTextSize)) __builtin_trap();
    if (G_datastore.exportActive) __builtin_trap();
    fuzz::RemoveFile("/media/nand1/datastore");
    fuzz::RemoveFile("/media/nand1/datastore1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    FuzzStore(in);
    return 0;
}
