// The display-link events sent from the screen.
#include "ui/events.h"

#include <cstring>

#include "core/netlink.h"

void SendEvent(int32_t code, int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t apply) {
    std::memset(&G_netEvent, 0, sizeof G_netEvent);
    G_netEvent.msg.code = code;
    G_netEvent.msg.arg[0] = a0;
    G_netEvent.msg.arg[1] = a1;
    G_netEvent.msg.arg[2] = a2;
    G_netEvent.msg.arg[3] = a3;
    G_netEvent.msg.apply = apply;
    QXS_fileBroadcast(kNetItemEvent);
}

int32_t PrimaryApply() { return G_netAddr.ownUnit == 175 ? 1 : 0; }
