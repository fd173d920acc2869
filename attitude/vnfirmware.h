// The VectorNav firmware upgrade: the version file "/home/root/ahrsInfo.txt"
// ("Version:a.b.c.d" and "FileName:<image>"), the image beside it (one record
// per text line, the line without its first character and its line end), and
// the boot loader that takes the records one "$VNBLD" at a time. The check
// runs once a program run, after the unit's first firmware reply
// (CheckVnFirmware); the banner wait and the boot loader's replies come
// through the sentence layer (FrameVnBanner, ParseVnBootReply).
#pragma once
#include <cstdint>

constexpr const char* kVnVersionFilePath = "/home/root/ahrsInfo.txt";
constexpr int kVnMaxRecords = 2200;
constexpr int kVnMaxRecordLine = 199;  // characters of an image line without its line end
constexpr int kVnMaxChecksumRepeats = 10;  // code 5s in a row for one record before the upgrade gives up

// The boot loader's text for a returned code ("Unknown Error" outside 0..13).
const char* VnBootErrorText(int32_t code);
// An image file name from the version file names a file in /home/root itself:
// no folder part, not "." or "..", printable, short enough for the path.
bool VnPlainFileName(const char* name);
// Reads the image at path into the record table: the record count, 0 for a
// missing or empty image, -1 for one refused (more than kVnMaxRecords
// records, or a line over kVnMaxRecordLine characters). Nothing is sent.
int32_t LoadVnImage(const char* path);
// Record n of the table loaded last (tests), "" outside it.
const char* VnImageRecord(int32_t n);
