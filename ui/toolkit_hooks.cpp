// The toolkit's hooks, each a stand-in that does nothing until installed.
#include "ui/toolkit_hooks.h"

namespace {
void NoKnob(int32_t) {}
void NoEvent(NetEventCode, int32_t) {}
void NoCall() {}
}  // namespace

UI_HOOKS G_uiHooks = {NoKnob, NoKnob, NoKnob, NoKnob, NoEvent, NoKnob, NoCall, NoCall, {}};
