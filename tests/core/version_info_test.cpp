// The version texts gathered at start-up: version files in a temporary root,
// the unit's own link address, kernel version strings.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/version_info.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace {

void WriteText(const testsupport::TempRoot& root, const char* path, const std::string& text) {
    PlatformMakeDirs("/etc");
    std::ofstream(root.Path(path), std::ios::binary) << text;
}

TEST(VersionInfo, FileSystemVersionFromTheVersionFile) {
    struct Case {
        const char* name;
        const char* hidden;  // /etc/.fsversion, null for none
        const char* plain;   // /etc/fsversion
        std::string expect;
    };
    const std::string late = std::string(247, 'x') + " Version 9.9";  // the mark ends at byte 255
    const std::string longText = "FS Version " + std::string(100, '7');
    const Case cases[] = {
        {"hidden file first", "QX FS Version 2.1.3\n", "FS Version 1.0", "2.1.3"},
        {"the plain file without the hidden one", nullptr, "FS Version   4.5  \r\n", "4.5"},
        {"no mark", "2.1.3\n", nullptr, "NOT FOUND"},
        {"no file", nullptr, nullptr, "NOT FOUND"},
        {"the mark at the end of the 255 bytes", late.c_str(), nullptr, "NOT FOUND"},
        {"nothing after the mark", "FS Version", nullptr, "NOT FOUND"},
        {"cut to the text's size", longText.c_str(), nullptr, std::string(79, '7')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempRoot root;
        if (c.hidden != nullptr) WriteText(root, "/etc/.fsversion", c.hidden);
        if (c.plain != nullptr) WriteText(root, "/etc/fsversion", c.plain);
        InitVersionInfo();
        EXPECT_EQ(G_versionText[kVersionFs], c.expect);
    }
}

TEST(VersionInfo, SerialAddressAndOperatingSystem) {
    testsupport::TempRoot root;
    const NET_ADDR saved = G_netAddr;
    const NVRAM_RECORD savedNv = G_NVRam;
    G_NVRam.serialNum = 40123;
    G_netAddr.ownIp = 0;
    InitVersionInfo();
    EXPECT_STREQ(G_versionText[kVersionIp], "NOT SET");
    EXPECT_STREQ(G_versionText[kVersionSerial], "40123");
    G_netAddr.ownUnit = 175;
    NetSetAddress();
    InitVersionInfo();
    EXPECT_STREQ(G_versionText[kVersionIp], "127.0.0.175");
    EXPECT_NE(G_versionText[kVersionOs][0], '\0') << "the kernel of this machine has a version string";
    G_netAddr = saved;
    G_NVRam = savedNv;

    struct Case {
        const char* version;
        const char* expect;
    };
    const Case cases[] = {
        {"#1 PREEMPT Mon Nov 2 10:20:30 UTC 2015", "1 (Nov 2 2015)"},
        {"#7 SMP Tue Mar", "7 (Mar  )"},
        {"#12  SMP  x  Dec  24", "12 (Dec 24 )"},
        {"#", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[kVersionTextSize];
        OsVersionText(c.version, out, sizeof out);
        EXPECT_STREQ(out, c.expect) << c.version;
    }
}

}  // namespace
