// Flight recorder and playback: what the main loop and the shutdown call.
#pragma once
#include <cstdint>

// Replays the recorded network data that is due (PLAYBACK mode).
void NetPlaybackStep(int32_t flag);
// Writes the recorder index (RECORD mode).
void WriteRecorderIndex();
// Closes the two playback streams when open.
void RecorderClosePlayback();
// The record key of the maintenance page: NORMAL to RECORD and back; in
// PLAYBACK the streams close.
void ToggleRecordMode();
// Fast-forward factor of the playback minus 1 (0..7), set with the FASTF knob.
extern int32_t G_playbackSpeed;
// Playback at normal speed (tests).
void ResetRecorderState();
