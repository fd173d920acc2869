// The tests of the subsystems run without the program's top: the calls of the
// services into the subsystems that those tests rely on are installed here, as
// the program installs them at start.
#include <gtest/gtest.h>

#include "attitude/ahrs.h"
#include "core/hooks.h"
#include "grl2/backend.h"
#include "instruments/autopilot/autopilot.h"
#include "svn/svn.h"

namespace {
class SubsystemHooks : public ::testing::Environment {
public:
    void SetUp() override {
        G_serviceHooks.apDefaults = ApSetDefaults;
        G_serviceHooks.clockSecond = AhrsAlignSecond;
        GRL2_SetInitHook(SVN_Init);
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new SubsystemHooks);
}  // namespace
