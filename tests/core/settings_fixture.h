// Common set-up of the settings-record tests: a fresh root with cfg/ and the
// system log, the record and its two file descriptors at their start state.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "core/nvram.h"
#include "core/syslog.h"
#include "tests/support/test_support.h"

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        mkdir(root_.Path("cfg").c_str(), 0755);
        ResetNVRamState();
    }
    std::string Log() const { return testsupport::LogText(root_); }
    // The software version the record says wrote it.
    static void Stored(int major, int minor, int fix) {
        G_NVRam.majorRel = major;
        G_NVRam.minorRel = minor;
        G_NVRam.bugFix = fix;
    }
    testsupport::TempRoot root_;
};
