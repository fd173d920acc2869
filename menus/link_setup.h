// The display link's ties to the subsystems: receive handlers, item records and
// the blocks built at send time.
#pragma once

void InstallLinkHooks();
