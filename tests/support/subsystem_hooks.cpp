// The tests of the subsystems run with the hooks the program installs at start,
// from the same list, as far as the test program's layers go
// (COCKPIT_LAYER_<folder> is defined for its folder and every one below it).
#include <gtest/gtest.h>

#include "app/hook_list.h"
#include "core/log_sites.h"

namespace {
class SubsystemHooks : public ::testing::Environment {
public:
    void SetUp() override { InstallLinkedHooks(); }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new SubsystemHooks);

// Each test is a run of its own for the bounded log sites.
class FreshLogSites : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetLogSites(); }
};
const bool g_freshLogSites = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLogSites);
    return true;
}();
}  // namespace
