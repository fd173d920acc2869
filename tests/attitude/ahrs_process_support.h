// Shared pieces of the tests that run cockpit with the AHRS emulator
// (tools/ahrs_sim) on port 0: the tools' folder, a root set up for one AHRS
// type, the emulator's timed log lines, and the wait for a saved frame whose
// horizon shows the attitude sent.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace ahrsprocess {

inline const std::string kTools = std::string(COCKPIT_BUILD_DIR) + "/tools/";

// False with the first tool of the list that is not built.
inline bool ToolsBuilt(std::initializer_list<const char*> tools, std::string* missing) {
    for (const char* tool : tools)
        if (access((kTools + tool).c_str(), X_OK) != 0) return *missing = tool, false;
    return true;
}

// A root with the SYSTEM file of the AHRS type (system mode 0 from the fresh
// settings).
inline void PrepareRoot(const testsupport::TempRoot& root, int ahrsType) {
    std::filesystem::create_directories(root.Path("cfg"));
    ASSERT_TRUE(testsupport::WriteFile(root.Path("cfg/SYSTEM.QXD"),
                                       "EFIS_INSTALLED, 1\nAHRS_TYPE, " + std::to_string(ahrsType) + "\n"));
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    ASSERT_EQ(testsupport::RunProcess({kTools + "nvram_tool", "init", nv1, nv2}, {}, root.home(), 30000).exitCode, 0);
}

// The emulator's log lines with their unit time (seconds) in front.
struct SimLine {
    double t;
    std::string text;
};
inline std::vector<SimLine> SimLines(const std::string& log) {
    std::vector<SimLine> out;
    std::istringstream in(log);
    std::string line;
    const std::string prefix = "ahrs_sim: ";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        char* end = nullptr;
        const double t = strtod(line.c_str() + prefix.size(), &end);
        if (end == line.c_str() + prefix.size()) continue;
        out.push_back({t, end});
    }
    return out;
}

// Waits (up to two minutes) for a saved tape-screen frame whose horizon is turned
// by the roll about the attitude centre (about 320, 160) and lies 12 px per
// degree of pitch below it: points 45 px to either side of the horizon, 150 px
// along it from its foot, are sky and ground. The last counts of sky and
// ground pixels (of 49 each) go to counts.
inline bool WaitForBankedHorizon(const std::string& shot, double roll, double pitch, std::string* counts) {
    const double r = roll * M_PI / 180, d = 12 * pitch;
    const double footX = 320 + d * sin(r), footY = 160 + d * cos(r);
    std::vector<std::pair<double, double>> sky, ground;
    for (double t : {-150.0, 150.0}) {
        const double x = footX + t * cos(r), y = footY - t * sin(r);
        sky.push_back({x - 45 * sin(r), y - 45 * cos(r)});
        ground.push_back({x + 45 * sin(r), y + 45 * cos(r)});
    }
    std::vector<uint8_t> rgba(640 * 480 * 4);
    // Sky (blue well above red) or ground (red above blue) pixels in a 7x7 box.
    auto count = [&](double cx, double cy, bool isSky) {
        int n = 0;
        for (int y = static_cast<int>(cy) - 3; y <= static_cast<int>(cy) + 3; ++y)
            for (int x = static_cast<int>(cx) - 3; x <= static_cast<int>(cx) + 3; ++x) {
                if (x < 0 || y < 0 || x >= 640 || y >= 480) continue;
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4];
                n += isSky ? p[2] > p[0] + 30 : p[0] > p[2] + 20;
            }
        return n;
    };
    for (int i = 0; i < 240; ++i) {
        usleep(500000);
        if (!testsupport::ReadScreenshot(shot, rgba.data())) continue;
        bool seen = true;
        counts->clear();
        for (size_t k = 0; k < sky.size(); ++k) {
            const int a = count(sky[k].first, sky[k].second, true);
            const int b = count(ground[k].first, ground[k].second, false);
            *counts += " " + std::to_string(a) + "/" + std::to_string(b);
            seen = seen && a > 40 && b > 40;
        }
        if (seen) return true;
    }
    return false;
}

}  // namespace ahrsprocess
