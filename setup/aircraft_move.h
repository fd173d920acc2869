// Putting an aircraft type's two files (the picture cfg/AIRCRAFT.QXB and the
// weight-and-balance file cfg/AIRCRAFT.QXD) in place as one change. A small
// record of the move, cfg/AIRCRAFT.MOV, is written whole before the first
// file moves and removed once both are in place; a start that finds it
// completes the move, so after a kill at any moment, or a move the file
// system refused, the two files end up both the old type's or both the new
// one's.
#pragma once
#include <cstdint>

constexpr const char* kAircraftMoveRecord = "/home/root/cfg/AIRCRAFT.MOV";
constexpr const char* kAircraftPicture = "/home/root/cfg/AIRCRAFT.QXB";
constexpr const char* kAircraftWbFile = "/home/root/cfg/AIRCRAFT.QXD";

// The steps of a move, in their order.
enum AircraftMoveStep : int32_t {
    kAircraftMoveRecorded = 1,  // the record written
    kAircraftMovePicture,       // the picture in place
    kAircraftMoveWbFile,        // the weight-and-balance file in place
    kAircraftMoveDone,          // the record removed
};

// Moves the unpacked picture and weight-and-balance file into cfg/. The
// steps after lastStep are not run (a test's stand-in for a kill there).
// 1 when the record was written (the move then completes, now or, when a
// file could not be moved, at the next start), 0 when it could not be
// (nothing moved).
int32_t MoveAircraftPair(const char* picture, const char* wbFile, int32_t lastStep = kAircraftMoveDone);

// Start-up: completes a move that a kill interrupted or the file system
// refused; the record stays while a file cannot be moved. 1 when one was
// found.
int32_t CompleteAircraftMove();
