// The toolkit's hooks, each a stand-in that does nothing until installed.
#include "ui/toolkit_hooks.h"

namespace {
void NoLabels(int32_t) {}
void NoCall() {}
}  // namespace

UI_HOOKS G_uiHooks = {NoLabels, NoCall, NoCall, {}};
