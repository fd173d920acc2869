// Common set-up of the FILE-layer tests: a fresh root with the system log, the
// manual tick clock, no service hooks, and every slot closed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/dispatch.h"
#include "core/files.h"
#include "core/log_sites.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/counter.h"
#include "tests/support/test_support.h"

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        ResetLogSites();
        // Far from any earlier test's stamps, so every slot is due at once.
        static uint32_t base = 0x10000000;
        base += 0x01000000;
        TickUseManualClock(base);
        G_fileHooks = FILE_SERVICE_HOOKS{};
    }
    void TearDown() override {
        for (int s = 0; s < kFileSlotCount; ++s)
            if (G_files[s].flags & (kFileOpen | kFileError)) FileClose(s);
        for (auto& job : G_fileCopyJobs) job.active = 0;
        G_fileHooks = FILE_SERVICE_HOOKS{};
        PlatformUseManualCounter(false);
    }
    std::string Log() const { return testsupport::LogText(root_); }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
    // One dispatcher pass with every slot due again.
    int DispatchDue() {
        TickAdvanceManual(kDispatchRearmTicks + 1);
        return QXS_fileDispatch();
    }

    testsupport::TempRoot root_;
};
