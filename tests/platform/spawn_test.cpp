/*
 * Starts a real shell through the platform layer and has it write its environment to a file, which
 * the parent compares after waiting for the child. Failed starts are checked by return value.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/paths.h"
#include "platform/spawn.h"
#include "tests/support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempRoot;

// A started program sees the display's unit and root, whatever this process's
// own environment says under those names, and the rest of that environment.
TEST(PlatformStartProgram, PassesTheUnitAndTheRoot) {
    TempRoot root;
    PlatformSetRoot(root.root().c_str());
    // The values differ from those expected, so a child that merely inherited them would write 179
    // and /elsewhere.
    setenv("COCKPIT_UNIT", "179", 1);
    setenv("COCKPIT_ROOT", "/elsewhere", 1);
    setenv("COCKPIT_SPAWN_TEST", "kept", 1);
    PlatformSetChildUnit(176);
    const std::string out = root.root() + "/env.txt";
    char sh[] = "sh", c[] = "-c", dollar0[] = "sh";
    // Double quotes let the child's shell expand the variables; the argument after the script
    // becomes $0.
    std::string script = "printf '%s %s %s' \"$COCKPIT_UNIT\" \"$COCKPIT_ROOT\" \"$COCKPIT_SPAWN_TEST\" >'" + out + "'";
    char* argv[] = {sh, c, script.data(), dollar0, nullptr};
    const pid_t pid = PlatformStartProgram("/bin/sh", argv);
    ASSERT_GT(pid, 0);
    int status = 0;
    // The file is complete only once the child has ended.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(out), "176 " + root.root() + " kept");

    char missing[] = "nothing";
    char* none[] = {missing, nullptr};
    EXPECT_EQ(PlatformStartProgram((root.root() + "/nothing").c_str(), none), -1);
    EXPECT_EQ(PlatformStartProgram(nullptr, none), -1);
    // Environment, unit and root are process-wide and would leak into later tests.
    unsetenv("COCKPIT_UNIT");
    unsetenv("COCKPIT_ROOT");
    unsetenv("COCKPIT_SPAWN_TEST");
    PlatformSetChildUnit(175);
    PlatformSetRoot("/");
}
