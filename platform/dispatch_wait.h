// How long the main loop may wait for input in the dispatcher's select.
//
// The board: 100 microseconds, and no wait at all when no input slot is due; the
// display program owns the processor there, and the main loop never blocks
// longer than that.
// A PC: the processor is shared, and a loop that never waits burns a whole core
// on a static page. The select waits up to kPcDispatchWaitMicroseconds, and the
// dispatcher waits as long when no slot is due (never past the moment the next
// one falls due). select still returns at once when input arrives; the wait is
// short against the frame interval (67 ms), the shortest periodic task step
// (25 ms) and the slots' re-arming (25 ms), so all of them keep their timing to
// within it.
#pragma once

constexpr long kBoardDispatchWaitMicroseconds = 100;
constexpr long kPcDispatchWaitMicroseconds = 2000;

struct PLATFORM_DISPATCH_WAIT {
    long selectMicroseconds;  // the longest wait of one dispatcher call's select
    bool idleWhenNothingDue;  // wait as long when no slot is due
};

PLATFORM_DISPATCH_WAIT PlatformDispatchWait();
