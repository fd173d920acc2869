// FILE slots: every file, device, serial port and socket of the programs is
// opened, read, written and closed through one table of 90 numbered slots. The
// number of a slot is fixed per use, so the code that opens a device and the
// dispatcher that reads it meet by number. Every failure goes to the system
// log, at most five messages per slot for the whole run.
//
// Paths are the board's own ("/media/card/x", "logs/SYSLOG.QLS"); each one goes
// through PlatformPath before it reaches the system, and the slot keeps the
// board path. Results: 1/0 for operations, a byte count (0 on failure) for
// transfers, -1 from FileGetFd on failure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <sys/stat.h>

constexpr int kFileSlotCount = 90;
constexpr size_t kFileNameSize = 80;  // 79 characters and the terminator

// Option bits of FILE_SLOT::flags, given by the caller of an open.
constexpr uint32_t kFileNonblock = 0x2;      // non-blocking; read by the dispatcher while open
constexpr uint32_t kFileRead = 0x20;
constexpr uint32_t kFileWrite = 0x40;
constexpr uint32_t kFileNoCtty = 0x100;
constexpr uint32_t kFileNdelay = 0x200;      // open in non-blocking mode
constexpr uint32_t kFileCreate = 0x400;      // added by FileOpen when writing a missing path
constexpr uint32_t kFileAppend = 0x800;
constexpr uint32_t kFileTcp = 0x1000;
constexpr uint32_t kFileUdp = 0x2000;
constexpr uint32_t kFileBroadcast = 0x4000;
constexpr uint32_t kFileLoopback = 0x10000;  // UDP on 127.0.0.1
constexpr uint32_t kFileConnect = 0x20000;   // UDP connected rather than bound
constexpr uint32_t kFileTrunc = 0x40000;
constexpr uint32_t kFileLock = 0x80000;      // exclusive advisory lock while open

// State bits of FILE_SLOT::flags.
constexpr uint32_t kFileOpen = 0x8;     // usable
constexpr uint32_t kFileError = 0x10;   // whole word after a failed transfer; descriptor kept
constexpr uint32_t kFileClosed = 0x80;  // whole word after a close or a failed open

// The slot table: one number per use, fixed at build time. The numbers 0-2,
// 9-12, 18, 20-22, 82 and 85-89 are free.
constexpr int kSlotSpi = 3;         // SPI link to the I/O processor
constexpr int kSlotSerial0 = 4;     // serial port n is slot 4 + n (n = 0..4)
constexpr int kSlotDiscretes = 13;  // discrete inputs device
constexpr int kSlotMap = 14;        // map, vector, terrain and chart data files, read
constexpr int kSlotVector = 15;
constexpr int kSlotTerrain = 16;
constexpr int kSlotChart = 17;
constexpr int kSlotDatastore = 19;  // flight-data store: append writer and export reader
constexpr int kSlotRtc = 23;        // real-time clock
constexpr int kSlotNvRam1 = 24;     // the two settings-record files
constexpr int kSlotNvRam2 = 25;
// Slots 26 and 27 are shared without a lock: each user opens, uses and
// closes them within one call on the main thread.
constexpr int kSlotRead = 26;       // general use, mostly reading
constexpr int kSlotWrite = 27;      // general writing, GPIO lines and other small writes included
constexpr int kSlotLinkFirst = 28;  // display-link module sockets 28..39
constexpr int kSlotBacklight = 40;
constexpr int kSlotHeartbeat = 41;
constexpr int kSlotCopyFirst = 42;  // copy job j: source 42 + 2j, destination 43 + 2j
constexpr int kSlotAdsbLink = 83;   // display-link socket of the ADS-B module
constexpr int kSlotExec = 84;       // TCP connection to the command runner

// Receive callback of a slot: the data is valid only during the call.
using FileReadFn = void (*)(const uint8_t* data, int length);

struct FILE_SLOT {
    char name[kFileNameSize];  // path, or the host text of a socket
    uint32_t flags;            // options | state
    int32_t port;              // socket port, 0 for files
    int32_t result;            // return of the last system call
    int32_t err;               // errno of the last failing call
    int32_t fd;                // descriptor, 0 when none
    sockaddr_in peer;          // sender of the last datagram received by the dispatcher
    struct stat stat;          // taken at every successful FileOpen and by FileStat
    FileReadFn fpRead;
    uint32_t readyCount;       // times the dispatcher found the slot readable
    uint32_t errCount;         // failures on the slot, never reset
    uint32_t lastPoll;         // tick the dispatcher last added the slot to its select set
};

extern FILE_SLOT G_files[kFileSlotCount];

// Opens a file or device. Re-opening a slot closes its previous descriptor.
int FileOpen(const char* path, int slot, uint32_t options, FileReadFn callback);
// Opens an IPv4 socket (numeric host text; TCP connects, UDP binds or connects).
int FileOpenSocket(const char* host, int port, int slot, uint32_t options, FileReadFn callback);
// Opens a serial port raw, 8N1, at the speed of the baud index (0 115200,
// 1 57600, 2 38400, 3 19200, 4/5 9600, 6 4800, 7 2400, 8 1200, other 9600).
// 0 when the path is missing, the open fails or the line cannot be set up.
int FileOpenSerial(const char* path, int baudIndex, int slot, uint32_t options, FileReadFn callback);
int FileClose(int slot);

int FileRead(int slot, void* buffer, size_t size);
int FileWrite(int slot, const void* data, size_t size);
// One datagram (or stream send) to the dotted address and the slot's port.
int FileSendTo(int slot, const char* address, const void* data, size_t size);
// FileSendTo to the platform's broadcast address.
int FileBroadcast(int slot, const void* data, size_t size);

int FileSeek(int slot, long offset);
int FileRewind(int slot);
int FileSeekEnd(int slot);
long FileTell(int slot);
int FileGetFd(int slot);
int FileIsOpen(int slot);
const struct stat* FileStat(int slot);
// Reads the next line (up to and including "\n") into buffer and terminates
// it; line and terminator always fit in size bytes. Returns the line length.
int FileReadLine(int slot, char* buffer, size_t size);
int FileSetNonblock(int slot);

// Path operations (no slot). Folders are made with mode 0755, files 0644.
int MakeDir(const char* path);
int MakeSymlink(const char* target, const char* link);
int RenameFile(const char* from, const char* to);
int DeleteFile(const char* path);
// Removes every entry of the folder whose name does not start with ".".
int DeleteAll(const char* dir);
long FileSize(const char* path);
int FileExists(const char* path);

// Whole-file helpers through slot 26 (read) and 27 (write).
int ReadWholeFile(const char* path, uint32_t options, void* buffer, size_t size);
// 1 when every byte was written and the close succeeded.
int WriteWholeFile(const char* path, uint32_t options, const void* data, size_t size);
// Replaces the file at path with data whole: written beside it as "<path>.tmp"
// through slot, synchronised, then renamed over it, so that a power loss or a
// kill at any moment leaves either the old file or the new one. 1 on success;
// on failure the old file is untouched and the temporary one removed.
int WriteFileAside(const char* path, int slot, const void* data, size_t size);

// Speed constant of a baud index (tests, the serial set-up).
unsigned BaudIndexToSpeed(int baudIndex);
