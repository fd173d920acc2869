// A pseudo-terminal whose slave side stands in for a serial device: the slave
// is linked at a path (a board path under the root, such as
// <root>/dev/ttyS1), and the holder writes and reads the master side. Used by
// the device emulators under tools/ and by the tests.
#pragma once
#include <csignal>
#include <memory>
#include <string>

class PtyLink {
public:
    // Opens a master and links its slave at linkPath (an existing link or file
    // there is replaced). ok() tells whether it worked; error() why not.
    explicit PtyLink(const std::string& linkPath);
    ~PtyLink();
    // The board path of serial port 0 to 4 ("/dev/ttyS2" ... "/dev/ttySPI1").
    static const char* PortPath(int port);
    // Makes the folders of root + PortPath(port) and links a new pty there.
    // On failure prints "<who>: <why>" on standard error and returns null.
    static std::unique_ptr<PtyLink> AtPort(const std::string& root, int port, const char* who);
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& error() const { return error_; }
    int master() const { return master_; }
    const std::string& slaveName() const { return slave_; }
    const std::string& linkPath() const { return link_; }
    // Prints "<who>: port N is <link> -> <slave>; waiting for the port to be
    // opened" on standard output (flushed).
    void SayWaiting(const char* who, int port) const;
    // Waits until the program on the slave side has opened the port and set
    // its line (bytes written before would be lost), checking every 50 ms.
    // Returns false when stop was set, or seconds (when above 0) passed, first.
    bool WaitOpened(const volatile sig_atomic_t& stop, double seconds = 0) const;
    // The slave's line settings as the program that opened it left them; false
    // when they cannot be read.
    bool SlaveIsRaw() const;
    // The slave's output speed (a B* constant), 0 when unreadable.
    unsigned SlaveSpeed() const;
    // Waits until the program has read every byte written to the master, or
    // until stop or seconds pass: a hang-up discards what the slave has not
    // read yet. Returns true when nothing is left unread.
    bool WaitDrained(const volatile sig_atomic_t& stop, double seconds) const;
    // Closes the master (the peer sees a hang-up); the link stays.
    void Hangup();

private:
    int master_ = -1;
    std::string link_;
    std::string slave_;
    std::string error_;
};

// Opens a serial device (the real port, or a pty someone else holds) raw at
// speed (a B* constant), non-blocking when asked. On failure prints "<who>:
// cannot open <path>: <why>" on standard error and returns -1.
int OpenRawTty(const std::string& path, unsigned speed, bool nonBlocking, const char* who);

// Bytes written to the pty whose slave is slavePath that its program has not
// read yet, asked through a second, non-reading opener of the slave; -1 when
// it cannot be opened or asked.
int PtyUnreadBytes(const std::string& slavePath);

// Writes all bytes to a descriptor, waiting (up to timeoutMs per stall) while
// it cannot take more. Returns false on an error or a stall past the bound.
bool WriteAll(int fd, const void* data, size_t size, int timeoutMs);
