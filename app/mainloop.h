// The flight-mode main loop, the frame pacing and the per-frame page content.
#pragma once
#include <cstdint>

// Frame pacing: a frame is drawn only when at least kFrameGapTicks have passed
// since the previous frame ended and more than kFrameIntervalTicks since it
// started (at most about 14.9 frames per second).
constexpr uint32_t kFrameGapTicks = 328;
constexpr uint32_t kFrameIntervalTicks = 2194;
// The dispatcher reads in one pass that are worth a log line.
constexpr int kDispatchReadsLogged = 180;

struct FRAME_PACING {
    uint32_t startTick;   // when the last frame started
    uint32_t endTick;     // when it ended
    int32_t pending;      // lists rendered, not yet shown
    int32_t sceneBuilt;   // the synthetic-vision scene was built at least once
    uint32_t frames;      // frames drawn (tests, benchmarks)
    int32_t pictureMark;  // the next frame carries the picture-taken mark
};
extern FRAME_PACING G_framePacing;
// Main-loop passes since the start.
extern uint32_t G_passCount;
// Frame pacing and the pass count as at start (tests).
void ResetMainLoopState();

// Runs passes until G_enterCal is set at the end of a pass.
void MainLoop();
// Renders the page's lists (draw and font lists 1 to 4) in their fixed order.
void RenderPageLists();
// One pass; returns 0 when the loop ends (G_enterCal set).
int MainLoopPass();
// At most one frame; returns 1 when one was drawn.
int DrawFrame();
void DrawPageContent();

// The set-up mode: its own loop after the main loop ended on a set-up request.
// It runs the system, air-data and engine tasks, the dispatcher and the card
// poll, one pass at most every kCalPassTicks, and returns when the pilot
// leaves it by RETURN on the menu.
constexpr uint32_t kCalPassTicks = 1080;
void RunCalibrationMode();
// One pass; passesLeft counts the leaving page's passes down. Returns the
// tick the pass started at.
uint32_t CalibrationModePass(int32_t* passesLeft);
// Sleeps until more than kCalPassTicks have passed since t0.
void WaitCalPassEnd(uint32_t t0);

// Headless screenshots on a PC (platform/run_options.h): the frame just drawn
// every few seconds, and the last one at the end.
void InitFrameCapture();
void CaptureFrameNow();
// The periodic screenshot of the frame just rendered, when it is due (at the
// frame's end tick); whether one is due at a tick.
void CaptureFrameIfDue();
bool CaptureFrameDue(uint32_t now);
// The frame limit of a test run: reached, and the SIGINT end asked for then.
bool FrameLimitReached();
void CheckFrameLimit();
