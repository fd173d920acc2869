// FIS-B uplinks handed on to the FIS-B server: each GDL 90 uplink frame, as
// the link delivered it, goes unchanged into the server's pipe and is appended
// to a capture file.
#pragma once
#include <cstdint>

// Relative to the display's working directory.
constexpr const char* kFisbPipePath = "wx/fisb/srv/datapipe";
constexpr const char* kFisbCapturePath = "wx/fisb/srv/testdata";
// The capture file is moved here when it reaches kFisbCaptureLimit bytes, and
// a new one begins.
constexpr const char* kFisbCaptureOldPath = "wx/fisb/srv/testdata.1";
constexpr long kFisbCaptureLimit = 8L * 1024 * 1024;

// The open pipe, 0 or negative while none.
extern int32_t G_FisbPipeFd;
// Pipe closed and log counters back to the start (tests).
void ResetFisbUplink();

// The recorded uplink replay: every "*.bin" file of folder (at most 31, in
// name order) read 424 payload bytes at a time, one file after the other in
// turn, each block framed as a GDL 90 uplink with its CRC and escaping and
// written to "<folder>/serialTest". Returns the frames written, -1 when the
// output cannot be written.
int FISB_TestReplay(const char* folder);
