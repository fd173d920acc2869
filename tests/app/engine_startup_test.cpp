// cockpit as a process with the repository's sample engine description: the
// start-up reads it and logs the engine type.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

// A temporary root gets the sample under cfg, the process runs five frames against it and ends by
// itself, and the log it leaves in that root is then searched.
TEST(EngineStartup, SampleEngineFileIsLoaded) {
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    const std::string sample = ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/scripts/samples/ENGINE.QXD");
    // The log line expected at the end depends on this entry, so a sample with another engine type
    // stops the test here, before a process is started.
    ASSERT_NE(sample.find("ENGINE_TYPE, STD_4CYL\n"), std::string::npos);
    ASSERT_TRUE(WriteFile(root.Path("cfg/ENGINE.QXD"), sample));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"},
                        HeadlessEnv({"COCKPIT_EXIT_AFTER_FRAMES=5"}), root.home()));
    ASSERT_TRUE(c.Wait(90000)) << "cockpit did not end";
    const std::string log = LogText(root);
    EXPECT_NE(log.find("INFO: Engine Type: STD_4CYL, 4 EGT, 4 CHT, 0 TIT\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("TFS LOAD ERROR: ./cfg/ENGINE.QXD"), std::string::npos) << log;
}
