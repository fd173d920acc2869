// Every test of the program's top runs with the hooks the program installs at
// start.
#include <gtest/gtest.h>

#include "app/hook_list.h"

namespace {
class ServiceHooks : public ::testing::Environment {
public:
    void SetUp() override { InstallLinkedHooks(); }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ServiceHooks);
}  // namespace
