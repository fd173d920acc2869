// The three aircraft data readers on full files: 12 stations, 12 maintenance
// items and 20 checklists of a title and 12 lines, read as at start.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/syslog.h"
#include "platform/paths.h"
#include "setup/aircraft_data.h"
#include "setup/setup.h"

namespace {

// Aborts if the file can't be opened or takes fewer bytes than given, since a partial file would
// make the timing meaningless.
void Write(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    if (f == nullptr || fwrite(text.data(), 1, text.size(), f) != text.size()) abort();
    fclose(f);
}

// Builds the three input files in a scratch root and deletes that tree on destruction.
// Constructing it also moves the process's working folder there.
struct FullFiles {
    std::string dir;
    FullFiles() {
        char tmpl[] = "/tmp/cockpit-bench-aircraft-XXXXXX";
        // mkdtemp fills in the X's in place, so the template has to be a writable array, not a
        // string literal.
        dir = mkdtemp(tmpl);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root/cfg");
        if (chdir((dir + "/home/root").c_str()) != 0) abort();
        InitSysLog();
        std::string aircraft =
            "AIRCRAFT, Generic four-seat single\nMAX_GROSS_WEIGHT, 2550\nDESIGN_CG_LOWER, 35.00\n"
            "DESIGN_CG_UPPER, 47.30\nCG_LOWER_X, 188\nCG_UPPER_X, 218\nWEIGHT_UNITS, LBS\nLENGTH_UNITS, IN\n"
            "LIQUID_UNITS, GAL\nLIQUID_DENSITY, 6.00\n";
        std::string maint;
        for (int i = 0; i < 12; ++i) {
            // Stations 0 and 1 are liquid, 2 to 11 solid, so both types are read.
            aircraft += "DESC, Station " + std::to_string(i) + "\nQUANTITY, 170\nLENGTH, 37.50\nTYPE, " +
                        (i < 2 ? "Liquid" : "Solid") + "\nX, 192\nY, 147\nNEXTLINE, 0\n";
            maint += "DESC, Item " + std::to_string(i) +
                     "\nLASTDATE, 3.7.2016\nLASTTACH, 123.05\nINTERVAL, 50\nUNITS, hours\nNEXTLINE, 0\n";
        }
        std::string lists;
        for (int j = 0; j < kChecklists; ++j) {
            lists += "CHKLST" + std::to_string(j) + ".TITLE, Checklist " + std::to_string(j) + "\n";
            // Starts at 1 because string 0 of a checklist is its title, written just above.
            for (int k = 1; k < kChecklistStrings; ++k)
                lists += "CHKLST" + std::to_string(j) + ".LINE" + std::to_string(k) + ", Item  CHECKED AND SET\n";
        }
        Write(dir + "/home/root/cfg/AIRCRAFT.QXD", aircraft);
        Write(dir + "/home/root/cfg/MAINT.QXD", maint);
        Write(dir + "/home/root/cfg/CHKLST.QXD", lists);
    }
    ~FullFiles() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) {}
    }
};

void BM_AircraftDataLoaders(benchmark::State& state) {
    // Static because the library may call this function several times with growing iteration
    // counts; the files are written once, outside the timed loop, and removed at exit.
    static FullFiles files;
    for (auto _ : state) {
        LoadChecklistFile();
        LoadAircraftFile();
        LoadMaintFile();
        benchmark::DoNotOptimize(G_maintCount + G_wbStationCount);
    }
    // Checked after the last pass: [19][12] is the final line of the final checklist, so text
    // there shows the reader got that far.
    if (G_wbStationCount != 12 || G_maintCount != 12 || G_checklists[19][12][0] == '\0')
        state.SkipWithError("the full files were not read whole");
}
BENCHMARK(BM_AircraftDataLoaders)->Unit(benchmark::kMillisecond);

}  // namespace
