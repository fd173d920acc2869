// Satellite weather across the display link: unit 175 runs satwxd (its weather
// module internal) with tools/xm_box sending the generated METARs; unit 176
// takes its weather from the link, sees 175's server status and fetches each
// announced product file through the transfer service into its own root,
// byte for byte, and links its product name to it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/link_fixture.h"

using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using linkfixture::Display;
using testsupport::Exists;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {
const std::string kTools = std::string(COCKPIT_BUILD_DIR) + "/tools/";
const std::string kSatwxd = std::string(COCKPIT_BUILD_DIR) + "/satwxd/satwxd";
constexpr int kBoundMs = 240000;

// A product file of 176's server folder that holds the same bytes as 175's
// file of that name, and the link of 176's that points at it; empty when none.
std::string FetchedProduct(const Display& from, const Display& to, std::string* link) {
    namespace fs = std::filesystem;
    const fs::path srv = to.root.Path("wx/xm/srv");
    std::error_code ec;
    if (!fs::is_directory(srv, ec)) return "";
    for (const auto& f : fs::directory_iterator(srv, ec)) {
        if (!f.is_regular_file(ec)) continue;
        const std::string name = f.path().filename().string();
        const std::string mine = ReadFile(f.path().string());
        const std::string theirs = ReadFile(from.root.Path("wx/xm/srv/" + name));
        if (mine.empty() || mine != theirs) continue;
        for (const auto& l : fs::recursive_directory_iterator(to.root.Path("wx"), ec)) {
            if (!l.is_symlink(ec)) continue;
            const std::string target = fs::read_symlink(l.path(), ec).string();
            const std::string tail = "/wx/xm/srv/" + name;
            if (target.rfind(to.root.root(), 0) == 0 && target.size() >= tail.size() && target.compare(target.size() - tail.size(), tail.size(), tail) == 0) {
                *link = l.path().string();
                return name;
            }
        }
    }
    return "";
}

}  // namespace

TEST(CockpitWxLink, TheOtherDisplayFetchesTheServersProducts) {
    const std::string data = testsupport::TestDataDir();
    if (data.empty() || !Exists(data + "/metar/metar_us.txt"))
        GTEST_SKIP() << "the shared test data is absent (COCKPIT_TESTDATA_DIR)";
    for (const std::string& tool : {linkfixture::kSimBin, linkfixture::kNvTool, kTools + "xm_box",
                                    kTools + "wx_products", kSatwxd})
        if (!Exists(tool)) GTEST_SKIP() << tool << " is not built";
    ProcessTestLock lock;
    const int offset = linkfixture::FreeOffset();
    ASSERT_GT(offset, 0) << "no free port offset";
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};

    // Both with the XM source on the map; 175's weather module is internal,
    // 176's is on the link.
    Display d175(175, 176, NET_TXD, {"wxOpts=0x40"});
    Display d176(176, 175, NET_RCV, {"wxOpts=0x40"});
    for (Display* d : {&d175, &d176}) {
        const std::string cfg = d->root.Path("cfg/SYSTEM.QXD");
        ASSERT_TRUE(WriteFile(cfg, ReadFile(cfg) + "NET_WX_MODE, " + (d == &d175 ? "1" : "2") + "\n"));
    }
    ASSERT_EQ(std::system(("cp '" + kSatwxd + "' '" + d175.root.home() + "/satwxd.QXE'").c_str()), 0);

    const std::string product = d175.root.Path("xm_products.bin");
    const std::string genOut = d175.root.Path("wx_products.out");
    ASSERT_EQ(std::system((kTools + "wx_products --out=" + product + " --metar=" + data + "/metar/metar_us.txt >" +
                           genOut + " 2>&1")
                              .c_str()),
              0)
        << ReadFile(genOut);
    const std::string script = d175.root.Path("xm_box.script");
    ASSERT_TRUE(WriteFile(script, "2 data " + product + "\n40 data " + product + "\n"));
    const std::string boxOut = d175.root.Path("xm_box.out");
    cockpitrun::Child box;
    ASSERT_TRUE(box.Start({kTools + "xm_box", "--script=" + script}, env, d175.root.home(), false, boxOut));
    ASSERT_TRUE(WaitForText(boxOut, "listening", 30000)) << ReadFile(boxOut);

    // Both started before either would start a server (30 s after the start).
    ASSERT_TRUE(d175.Start(env, {}, "1"));
    ASSERT_TRUE(d176.Start(env, {}, "1"));
    ASSERT_TRUE(WaitForText(d175.log(), "INFO: XM Server PID:", kBoundMs)) << LogText(d175.root);
    const std::string text = LogText(d175.root);
    const int serverPid = std::atoi(text.c_str() + text.find("INFO: XM Server PID:") + 20);

    std::string link, name;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while ((name = FetchedProduct(d175, d176, &link)).empty() && std::chrono::steady_clock::now() < end)
        usleep(200000);
    EXPECT_FALSE(name.empty()) << "175:\n" << LogText(d175.root) << "\n176:\n" << LogText(d176.root);
    // 176 starts no server of its own.
    EXPECT_EQ(LogText(d176.root).find("INFO: Starting satwxd process"), std::string::npos);

    d176.Stop();
    d175.Stop();
    for (int i = 0; serverPid > 0 && i < 500 && kill(serverPid, 0) == 0; ++i) usleep(20000);
    if (serverPid > 0 && kill(serverPid, 0) == 0) kill(serverPid, SIGKILL);
    box.Signal(SIGTERM);
    box.Wait(20000);
}
