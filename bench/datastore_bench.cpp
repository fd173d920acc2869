/*
 * Times the append of one record to the data store and one 50-record step of its export to the
 * card. Both benchmarks share one static store root, built by whichever runs first and deleted at
 * exit. It sets up the scratch directories, the column configuration and a seeded file of old
 * records, then marks the card ready.
 */
#include <benchmark/benchmark.h>

#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cfgfile.h"
#include "core/crc.h"
#include "core/datastore.h"
#include "core/files.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/paths.h"

namespace {
// A scratch root with the internal storage, the card and a store of 3000
// records, every column of the export on.
struct StoreRoot {
    std::string dir;
    StoreRoot() {
        char tmpl[] = "/tmp/cockpit-bench-store-XXXXXX";
        dir = mkdtemp(tmpl);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root/cfg");
        PlatformMakeDirs("/media/nand1");
        PlatformMakeDirs("/media/card");
        if (chdir((dir + "/home/root").c_str()) != 0) abort();
        InitSysLog();
        InitNowTimer();
        G_logInterval = 5;
        InitDatastore();
        ClearCfgPairs();
        // Name c + 2 belongs to record column c. The pairs are staged, written to a file and read
        // back, in that order.
        for (int c = 0; c < kLogRecordColumns; ++c) StageCfgPair(c, G_logColumnNames[c + 2], "1");
        writedatabyline(kLogRecordColumns, 19, CFG_EXT_QXD);
        ReadLogCfgSD();
        static DATASTORE_REC recs[3000];
        for (int i = 0; i < 3000; ++i) {
            DATASTORE_REC& r = recs[i];
            r.time.year = 2026;
            r.time.month = 3;
            r.time.day = 5;
            // The largest value, 2999 x 7 + 63 x 131 = 29,246, still fits in 16 bits.
            for (int c = 0; c < kLogRecordColumns; ++c) r.column[c] = static_cast<int16_t>(i * 7 + c * 131);
            // Computed last, since it covers the time and columns set above.
            r.crc = CalcCrc32(&r, 164);
        }
        FileOpen(G_datastore.oldPath, kSlotWrite, kFileWrite | kFileTrunc, nullptr);
        FileWrite(kSlotWrite, recs, sizeof recs);
        FileClose(kSlotWrite);
        G_sdCard.state = kSdCardReady;
    }
    ~StoreRoot() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) {}
    }
};
StoreRoot& Root() {
    static StoreRoot root;
    return root;
}
}  // namespace

// One record appended to the store (open, append, close).
static void BM_WriteDatastoreRec(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        G_datastoreRec.time.tvSec = 0;  // always due
        WriteDatastoreRec();
    }
}
BENCHMARK(BM_WriteDatastoreRec);

// One export step of 50 records with all 64 columns: within 2 ms.
static void BM_DatastoreToSDStep50(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        state.PauseTiming();
        // At 50 records a step, the 3000 seeded records last about 60 steps; a new export then
        // starts with the timer stopped.
        if (!G_datastore.exportActive) {
            DeleteFile(G_datastore.storePath);  // only the previous generation: 3000 records
            StartDatastoreToSD(250);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(DatastoreToSDStep(50));
    }
}
BENCHMARK(BM_DatastoreToSDStep50)->Unit(benchmark::kMicrosecond);
