// The board's character devices that a PC lacks, and their stand-ins.
//
// On the board the front-panel I/O processor is read through its SPI driver
// "/dev/qx4spi1.0" (one read = one whole frame, one write = bytes to the
// processor), the discrete inputs through "/dev/qx4_duartio" (a read gives the
// state byte first, a one-byte write sets the outputs) and the processor's boot
// loader through i2c-dev "/dev/i2c-1".
//
// On a PC each of these paths (mapped under the root) is a Unix SOCK_SEQPACKET
// socket on which a stand-in peer listens: a simulated I/O processor, a test, or
// the peers below. A sequenced-packet socket keeps message boundaries, so a read
// returns exactly one whole message, just as the SPI driver returns one whole
// frame; a pipe or a pseudo-terminal would not. The display side connects
// instead of opening; everything above platform/ reads and writes the
// descriptor as usual.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

// Device paths as the system names them.
constexpr const char* kSpiNodePath = "/dev/qx4spi1.0";
constexpr const char* kDiscreteNodePath = "/dev/qx4_duartio";
constexpr const char* kI2cNodePath = "/dev/i2c-1";
// Command port of the simulated I/O processor (PC only): a Unix datagram socket
// that takes the simulator's text commands, one per datagram.
constexpr const char* kIopSimCommandPath = "/dev/iop_sim";
// Where the simulated I/O processor hears how far the display has taken its
// frames (PC only): a Unix datagram socket, "taken N" per datagram.
constexpr const char* kIopSimTakenPath = "/dev/iop_sim_taken";

// open(2) for a device node, given the path already mapped under the root
// (as PlatformPath returns it). When that path is a Unix socket (a stand-in
// peer) it connects a SOCK_SEQPACKET socket to it instead, non-blocking when
// O_NONBLOCK is in flags. Returns the descriptor or -1 (errno set).
int PlatformOpenDevice(const char* mappedPath, int flags, int mode = 0644);

// I2C master on i2c-dev. The path is the system's ("/dev/i2c-1"); it is mapped
// here. On the board: open (read/write, synchronous), ioctl I2C_SLAVE, write,
// read, close. On a PC the stand-in peer receives each operation as one message:
// 'S' address, 'W' bytes..., 'R' count; it answers a read with one message of
// that many bytes. A peer that does not answer within 2 s fails the read.
int PlatformI2cOpen(const char* path);
int PlatformI2cSetSlave(int fd, int address);  // 0 on success, -1 on failure
ssize_t PlatformI2cWrite(int fd, const void* data, size_t size);
ssize_t PlatformI2cRead(int fd, void* data, size_t size);
void PlatformI2cClose(int fd);

// Sends one text command to a running simulated I/O processor (its command
// port under the current root). The cockpit window forwards its key events
// through PlatformIopSimForwardKey. Returns 1 when sent, 0 when no simulator
// listens.
int PlatformIopSimCommand(const char* text);
// A key event of the window: the X11 keysym and 1 pressed / 0 released. The
// simulator maps it onto the panel's keys and knobs (see tools/iop_sim.cpp).
int PlatformIopSimForwardKey(unsigned keysym, int pressed);
// The display has read `frames` frames of the I/O processor since its start
// and taken the keys and knob detents they carried (its event router has run
// since the last of them was read). A PC tells the simulated I/O processor,
// once per new count, so that it sends a key or a detent only after the
// display has taken the one before: a display slowed down never has two in
// one pass, where the one pending event and the knob counts would lose or
// merge them. The board's processor is not told.
void PlatformIopInputTaken(uint32_t frames);
// The same with a blocking send of at most timeoutMs (the --send command of
// the simulator, which must not be dropped by a simulator that is behind):
// 1 when sent, 0 when no simulator listens or it took none within the time.
int PlatformIopSimCommandWait(const char* text, int timeoutMs);

// ---------------------------------------------------------------------------
// Stand-in peers (PC tools and tests).

// The device end of a stand-in node: listens on a SOCK_SEQPACKET socket at the
// node's mapped path and serves one display connection at a time (a newer
// connection replaces an older one). Not thread-safe; poll-driven.
class DevNodePeer {
public:
    DevNodePeer() = default;
    ~DevNodePeer();
    DevNodePeer(const DevNodePeer&) = delete;
    DevNodePeer& operator=(const DevNodePeer&) = delete;

    // Creates the socket at the system path mapped under the current root
    // (folders made, a stale socket replaced). Returns 1/0.
    int Listen(const char* systemPath);
    // Takes a waiting connection; waits up to timeoutMs (0: only look).
    // Returns 1 when a new display connected.
    int Accept(int timeoutMs);
    bool Connected() const { return conn_ >= 0; }
    // Sends one message without blocking. Returns 1 when sent; 0 when nobody is
    // connected or the display has not read the earlier ones (dropped).
    int Send(const void* data, size_t size);
    // Socket memory still held by messages the display has not read (0 once
    // it has read them all, or when nobody is connected).
    size_t Unread() const;
    // One message from the display, waiting up to timeoutMs. Returns its length,
    // 0 when none arrived, -1 when the display went away.
    ssize_t Receive(void* buf, size_t size, int timeoutMs);
    void Close();
    int listenFd() const { return listen_; }
    int connFd() const { return conn_; }

private:
    int listen_ = -1;
    int conn_ = -1;
    char path_[512] = "";
};

// A stand-in for the I/O processor's I2C boot loader, served on its own thread:
// it records every operation and answers each read with the status byte of the
// current policy (0x20 success, or failStatus from the failAtRead-th read on,
// counting from 1).
class StandInBootLoader {
public:
    struct Op {
        char kind;  // 'S' slave address, 'W' write, 'R' read
        std::vector<uint8_t> bytes;
    };
    StandInBootLoader() = default;
    ~StandInBootLoader();
    StandInBootLoader(const StandInBootLoader&) = delete;
    StandInBootLoader& operator=(const StandInBootLoader&) = delete;

    // Listens on the mapped "/dev/i2c-1" and starts serving. Returns 1/0.
    int Start(const char* systemPath = kI2cNodePath);
    // Ends the service after recording what the display has already sent.
    void Stop();
    void FailAtRead(int readNumber, uint8_t status);
    std::vector<Op> Ops() const;
    int Sessions() const { return sessions_.load(); }

private:
    void Serve();
    DevNodePeer peer_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> sessions_{0};
    mutable std::mutex mutex_;
    std::vector<Op> ops_;
    int reads_ = 0;
    int failAt_ = 0;
    uint8_t failStatus_ = 0;
};
