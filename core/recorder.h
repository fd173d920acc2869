// Flight recorder and playback. In RECORD mode every display-link datagram
// received or sent goes, with its tick and socket slot, into a numbered pair of
// files on the card; in PLAYBACK mode the pairs are sent out again on the
// display link at their recorded pace (or faster), one after the other.
//
// "/media/card/QXBLOGnn.DAT" (data): records of a 12-byte header (tick, length,
// slot, each 32-bit little-endian) and the datagram.
// "/media/card/QXBPLOGnn.DAT" (index): 32-bit little-endian offsets into the
// data file, one about every 70 ms of recording; between two offsets is one
// slice. Main thread only.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr double kRecorderSliceTicks = 2293.76;  // 70 ms
constexpr double kRecorderStepTicks = 32.768;    // 1 ms between playback steps
constexpr long kRecorderMaxBytes = 314572800;     // 300 MB
constexpr int kRecorderIndexBuffer = 60;
// The longest datagram recorded: the dispatcher's receive buffer (a link
// datagram of satwxd's relayed data is longer than the display's own items).
constexpr int32_t kRecorderMaxLength = 4096;
constexpr size_t kRecorderHeaderSize = 12;

struct RECORDER_STATE {
    FILE* data;
    FILE* index;
    int32_t fileNum;  // where the next search for a number starts (1 at start)
    int32_t opened;
    int32_t full;     // the data file passed 300 MB: no new pair in this run
    uint32_t lastIndexTick;
    // Playback.
    uint32_t periodTick;  // start of the current 70 ms period
    uint32_t periodFraction;  // its hundredths of a tick
    int32_t stepsLeft;    // slices still allowed in it
    uint32_t lastStepTick;
    int32_t started;
    uint32_t offsets[kRecorderIndexBuffer];
    int32_t offsetCount, offsetPos;
    uint32_t lastOffset;  // the offset of the slice replayed last
    long dataSize;        // of the data file being replayed
    char dataPath[64], indexPath[64];
};
extern RECORDER_STATE G_recorder;

// Fast-forward factor of the playback minus 1 (0..7), set with the FASTF knob.
extern int32_t G_playbackSpeed;

// The record key: NORMAL to RECORD and back (the pair closed, "PLAYBACK FILE
// WRITTEN TO CARD"); in PLAYBACK the pair closes and the next one plays.
void ToggleRecordMode();
// Whether the dispatcher and the link sender hand their datagrams to the
// recorder: RECORD mode, and the set-up mode not asked for (G_enterCal,
// core/run_mode.h).
bool RecordingPackets();
// The dispatcher's and the link sender's hand-off of one datagram (RECORD).
void RecordPacket(const uint8_t* data, int32_t length, uint32_t tick, int32_t slot);
// Once per main-loop pass in RECORD: an index entry every 70 ms.
void WriteRecorderIndex();
// Once per main-loop pass in PLAYBACK: replays the slices that are due.
void NetPlaybackStep(int32_t flag);
// Opens, replaces or checks the pair as the mode needs.
void OpenRecorderFiles();
// The next free (record) or existing (playback) number from fileNum on: 1 with
// both paths built, 0 when no number fits.
int NextRecordFileNum();
int NextPlaybackFileNum();
// Closes both streams when open.
void RecorderClosePlayback();
// Closed streams, number 1, normal speed (tests).
void ResetRecorderState();
