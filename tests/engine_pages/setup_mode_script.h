// Drives one engine set-up page end to end: cockpit with the simulated I/O
// processor in a temporary root holding the sample engine description. The key
// script sets one analog input, enters the set-up mode (both outer keys held),
// steps back from item 1 to the page, runs the page's own keys, saves, waits for
// the saved file's log line and leaves the set-up mode, which ends the program.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

namespace setupscript {

inline const std::string& IopSimBin() {
    static const std::string bin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
    return bin;
}

struct SetupPageRun {
    std::string analog;     // e.g. "analog 23 1234"
    int prevPresses = 0;    // PREV presses from item 1 ("36.") to the page
    std::string pageKeys;   // keys after SELECT, up to the capture
    std::string savedFile;  // e.g. "cfg/ENGINE.QXC"
};

// Runs the script in `root`; fails the calling test when a step does not happen.
inline void RunSetupPage(const testsupport::TempRoot& root, const SetupPageRun& run) {
    using testsupport::LogText;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    const std::string sample =
        testsupport::ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/scripts/samples/ENGINE.QXD");
    ASSERT_FALSE(sample.empty());
    ASSERT_TRUE(testsupport::WriteFile(root.Path("cfg/ENGINE.QXD"), sample));
    std::string script = "waitlog PAGE: InitScreenConfig(40)\n" + run.analog +
                         "\n"
                         "down 3\n"
                         "down 5\n"
                         "waitlog INFO: Going to Calibration\n"
                         "up 3\n"
                         "up 5\n"
                         "waitlog Entering Calibration\n"
                         "wait 0.5\n";
    for (int i = 0; i < run.prevPresses; ++i) script += "press 3 0.3\n";
    script += "press 4 0.3\n"  // SELECT
              "wait 1\n" +
              run.pageKeys +
              "press 4 0.3\n"  // capture the input
              "wait 0.5\n"
              "press 5 0.3\n"  // SAVE
              "waitlog into " +
              run.savedFile +
              "\n"
              "press 1 0.3\n"  // RETURN on the page: the menu
              "wait 0.5\n"
              "press 1 0.3\n"  // RETURN on the menu: the program ends
              "waitlog Exiting Calibration\n"
              "quit\n";
    ASSERT_TRUE(testsupport::WriteFile(root.Path("keys.txt"), script));
    cockpitrun::Child sim;
    ASSERT_TRUE(sim.Start({IopSimBin(), "--root=" + root.root(), "--script=" + root.Path("keys.txt"), "--quiet"},
                          {}, root.home()));
    ASSERT_TRUE(cockpitrun::WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    cockpitrun::Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, cockpitrun::HeadlessEnv(), root.home()));
    ASSERT_TRUE(c.Wait(300000)) << LogText(root);
    sim.Wait(10000);
    EXPECT_TRUE(c.Exited());
    EXPECT_EQ(c.ExitCode(), 0);
}

}  // namespace setupscript
