/*
 * Picks the board's or the PC's wait limits when the program is compiled.
 */
#include "platform/dispatch_wait.h"

PLATFORM_DISPATCH_WAIT PlatformDispatchWait() {
#ifdef COCKPIT_BOARD
    return PLATFORM_DISPATCH_WAIT{kBoardDispatchWaitMicroseconds, false};
#else
    return PLATFORM_DISPATCH_WAIT{kPcDispatchWaitMicroseconds, true};
#endif
}
