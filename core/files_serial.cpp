// FILE slots that are serial ports: opened through FileOpen, then set raw,
// 8 data bits, 1 stop bit, no parity, no flow control, at the port's speed.
#include <cerrno>
#include <cstring>
#include <termios.h>

#include "core/files.h"
#include "core/files_internal.h"

unsigned BaudIndexToSpeed(int baudIndex) {
    switch (baudIndex) {
        case 0: return B115200;
        case 1: return B57600;
        case 2: return B38400;
        case 3: return B19200;
        case 6: return B4800;
        case 7: return B2400;
        case 8: return B1200;
        default: return B9600;  // 4, 5 and any other index
    }
}

int FileOpenSerial(const char* path, int baudIndex, int slot, uint32_t options, FileReadFn callback) {
    static int outOfRange = 0;
    if (!FileSlotInRange(slot, &outOfRange, "FILE: could not read file %d, out of range\n")) return 0;
    FILE_SLOT& f = G_files[slot];
    if (!FileExists(path)) {
        // Nothing of an earlier open may stay behind.
        if (f.flags & (kFileOpen | kFileError)) FileClose(slot);
        // The slot names the device it stands for, so that the failed writes
        // of the port's driver say which device is missing.
        FileSetName(slot, path);
        f.flags = kFileError;
        f.fd = 0;
        return 0;
    }
    if (!FileOpen(path, slot, options, callback)) {
        f.flags = kFileError;
        f.fd = 0;
        return 0;
    }
    FileSetNonblock(slot);

    const speed_t speed = BaudIndexToSpeed(baudIndex);
    termios t{};
    bool ok = tcgetattr(f.fd, &t) == 0;
    if (ok) {
        cfmakeraw(&t);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
        t.c_cflag |= CS8 | CREAD | CLOCAL;
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        ok = cfsetispeed(&t, speed) == 0 && cfsetospeed(&t, speed) == 0 && tcsetattr(f.fd, TCSAFLUSH, &t) == 0;
    }
    // tcsetattr succeeds when any one change was taken: read the line back.
    termios back{};
    if (ok) ok = tcgetattr(f.fd, &back) == 0 && cfgetospeed(&back) == speed && (back.c_cflag & CSIZE) == CS8 &&
                 (back.c_lflag & ICANON) == 0;
    if (!ok) {
        // A port whose line could not be set up is not usable: report failure.
        f.err = errno;
        FileSlotFail(slot, "FILE: options? (%s)\n", path);
        FileClose(slot);
        f.flags = kFileError;
        return 0;
    }
    return 1;
}
