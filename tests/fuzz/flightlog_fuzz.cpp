// The flight-data files read back from storage and card: LOGCFGSD.QXD through
// the key reader into the export column list; a store file (misaligned, cut,
// damaged, empty) through the CRC search and the export to the card; and a
// recording (as every pair number but 01) through the playback onto the link's
// loopback sockets.
// Input: the LOGCFGSD length (x 4), the export's minutes, the store length
// (16 bits, modulo 1025), the index length (16 bits); LOGCFGSD, store, index; the rest is
// the recording's data file.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/datastore.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/recorder.h"
#include "core/sdcard.h"
#include "core/tick.h"
#include "platform/paths.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void FuzzStore(fuzz::Reader& in) {
    ResetDatastoreState();
    G_logInterval = 5;
    G_sdCard.state = kSdCardReady;
    // The folders once: nothing removes them.
    static const int dirsMade = PlatformMakeDirs("/media/nand1") + PlatformMakeDirs("/media/card");
    (void)dirsMade;
    size_t cfgLen = 0, storeLen = 0;
    const size_t split = in.Byte() * 4u;
    const int32_t minutes = in.Byte() * 10;
    // Six records and a part are enough for every path of the search and the
    // export; a longer store only lengthens the byte-by-byte CRC search.
    const size_t storeWant = in.Le16() % 1025u;
    const uint8_t* cfg = in.Take(split, &cfgLen);
    const uint8_t* store = in.Take(storeWant, &storeLen);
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

// The recording as pairs 00 and 02 to 99, all names of the same two files
// (written in place for each input): the search for the next pair after the
// end of one finds it at once, where a single pair took a search through all
// hundred numbers at every end. Pair 01 stays missing, so the first search
// after a reset (from 01) and the one after pair 99 pass over a missing pair.
bool LinkRecordingPairs() {
    fuzz::WriteFile("/media/card/QXBPLOG02.DAT", nullptr, 0);
    fuzz::WriteFile("/media/card/QXBLOG02.DAT", nullptr, 0);
    for (int num = 0; num < 100; ++num) {
        if (num == 1 || num == 2) continue;
        char index[40], data[40];
        snprintf(index, sizeof index, "/media/card/QXBPLOG%02d.DAT", num);
        snprintf(data, sizeof data, "/media/card/QXBLOG%02d.DAT", num);
        if (link(fuzz::Path("/media/card/QXBPLOG02.DAT").c_str(), fuzz::Path(index).c_str()) != 0 ||
            link(fuzz::Path("/media/card/QXBLOG02.DAT").c_str(), fuzz::Path(data).c_str()) != 0) {
            perror("link");
            abort();
        }
    }
    return true;
}

void FuzzPlayback(fuzz::Reader& in) {
    static bool socketsOpen = false;
    if (!socketsOpen) {
        static const std::string offset = std::to_string(3000 + getpid() % 12000);
        setenv("COCKPIT_PORT_OFFSET", offset.c_str(), 1);
        std::memcpy(G_modules, G_moduleDefaults, sizeof G_modules);
        G_netAddr.ownUnit = 175;
        G_netAddr.srcUnit = 176;
        NetSetAddress();
        for (int id = 0; id < MODULE_COUNT; ++id) NetOpenModuleSocket(id);
        socketsOpen = true;
    }
    size_t indexLen = 0, dataLen = 0;
    const size_t indexWant = in.Le16();
    const uint8_t* index = in.Take(indexWant, &indexLen);
    const uint8_t* data = in.Rest(&dataLen);
    static const bool pairsLinked = LinkRecordingPairs();
    (void)pairsLinked;
    fuzz::WriteFile("/media/card/QXBPLOG02.DAT", index, indexLen);
    fuzz::WriteFile("/media/card/QXBLOG02.DAT", data, dataLen);
    ResetRecorderState();
    G_playbackSpeed = 7;
    G_NVRam.systemMode = SYSMODE_PLAYBACK;
    TickUseManualClock(0x40000000);
    for (int step = 0; step < 300; ++step) {
        TickAdvanceManual(40);
        NetPlaybackStep(0);
        if (G_recorder.offsetPos > G_recorder.offsetCount || G_recorder.offsetCount > kRecorderIndexBuffer)
            __builtin_trap();
    }
    ResetRecorderState();
    G_NVRam.systemMode = SYSMODE_NORMAL;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    FuzzStore(in);
    FuzzPlayback(in);
    return 0;
}
