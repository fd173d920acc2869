// FILE slots that are IPv4 sockets: the display-link sockets (UDP, broadcast)
// and the connection to the command runner (TCP on loopback).
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "core/files.h"
#include "core/files_internal.h"
#include "platform/net.h"

namespace {
// Ends a failed socket open: the socket is always closed, whether or not the
// slot may still log.
int SocketOpenFailed(int slot, int sock, const char* fmt) {
    FILE_SLOT& f = G_files[slot];
    f.err = errno;
    f.result = -1;
    f.flags = kFileClosed;
    f.fd = 0;
    if (sock >= 0) close(sock);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    FileSlotFail(slot, fmt, f.name, strerror(f.err));
#pragma GCC diagnostic pop
    return 0;
}
}  // namespace

int FileOpenSocket(const char* host, int port, int slot, uint32_t options, FileReadFn callback) {
    static int outOfRange = 0;
    if (!FileSlotInRange(slot, &outOfRange, "FILE: could not open socket %d, out of range\n")) return 0;
    FILE_SLOT& f = G_files[slot];
    if (f.flags & (kFileOpen | kFileError)) FileClose(slot);
    f.fd = 0;
    if (!FileSetName(slot, host)) {
        errno = ENAMETOOLONG;
        return SocketOpenFailed(slot, -1, "ERROR: FILE: Open Socket -- (%s) %s\n");
    }
    f.port = port;
    f.flags = options | kFileRead | kFileWrite;
    f.fpRead = callback;

    const bool tcp = options & kFileTcp;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (tcp) {
        if (inet_pton(AF_INET, host, &addr.sin_addr) != 1) {
            errno = EINVAL;
            return SocketOpenFailed(slot, -1, "ERROR: FILE: Bad Address -- (%s) %s\n");
        }
    } else if (options & kFileLoopback) {
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    } else {
        addr.sin_addr.s_addr = htonl(INADDR_ANY);  // the host text only names the slot
    }

    int s = socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (s < 0) return SocketOpenFailed(slot, -1, "ERROR: FILE: Open Socket -- (%s) %s\n");
    int on = 1;
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return SocketOpenFailed(slot, s, "ERROR: FILE: Set Addr Reuse -- (%s) %s\n");
    if ((options & kFileBroadcast) && setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return SocketOpenFailed(slot, s, "ERROR: FILE: Set Broadcast -- (%s) %s\n");
    // The socket stays blocking: receiving follows a select, sending does not wait.
    const sockaddr* sa = reinterpret_cast<const sockaddr*>(&addr);
    if (tcp || (options & kFileConnect)) {
        if (connect(s, sa, sizeof addr) != 0) return SocketOpenFailed(slot, s, "ERROR: FILE: Connect Socket -- (%s) %s\n");
    } else if (bind(s, sa, sizeof addr) != 0) {
        return SocketOpenFailed(slot, s, "ERROR: FILE: Bind Socket -- (%s) %s\n");
    }
    f.result = 0;
    f.fd = s;
    f.flags |= kFileOpen;
    return 1;
}

int FileSendTo(int slot, const char* address, const void* data, size_t size) {
    if (slot < 0 || slot >= kFileSlotCount) return 0;
    FILE_SLOT& f = G_files[slot];
    if ((f.flags & kFileOpen) == 0 || (f.flags & (kFileTcp | kFileUdp)) == 0) {
        FileSlotFail(slot, "FILE: cannot broadcast to socket -- idx:%d, name<%s>\n", slot, f.name);
        return 0;
    }
    ssize_t n;
    if (f.flags & kFileTcp) {
        // A stream is connected to its one peer; the address is not used.
        n = send(f.fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(f.port));
        if (address == nullptr || inet_pton(AF_INET, address, &to.sin_addr) != 1) {
            errno = EINVAL;
            n = -1;
        } else {
            n = sendto(f.fd, data, size, MSG_DONTWAIT | MSG_EOR | MSG_CONFIRM | MSG_NOSIGNAL,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
    }
    f.result = static_cast<int32_t>(n);
    if (n < 0) {
        f.err = errno;
        f.flags = kFileError;
        FileSlotFail(slot, "FILE: could not write file -- %s (%s)\n", f.name, strerror(f.err));
        return 0;
    }
    return static_cast<int>(n);
}

int FileBroadcast(int slot, const void* data, size_t size) {
    return FileSendTo(slot, PlatformBroadcastAddress(), data, size);
}
