// The display link's ties to the subsystems: receive handlers, item records and
// the blocks built at send time. The registration of an item's record is the
// one place that says where a received item lands: each handler copies the
// item into its G_netItems[].rxData.
#pragma once

// Run by InstallMenusHooks (the hook list, app/hook_list.h).
void InstallLinkHooks();
