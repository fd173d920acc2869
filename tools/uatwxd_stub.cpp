// uatwxd_stub: a stand-in for the FIS-B weather server, started by the
// display as "./uatwxd.QXE <display pid> <time offset>" (run.sh copies it to
// <root>/home/root/uatwxd.QXE). It makes the uplink pipe wx/fisb/srv/datapipe
// (below its working directory, the display's home), announces its pid on
// /home/root/fisbfifo ("uatwxd PID <pid> <offset>"), reads the uplink frames
// the display hands on (0x7E, 7, payload, CRC low byte first, 0x7E, not
// escaped) and checks each frame's CRC. The good uplinks are decoded into the
// FIS-B products (NEXRAD blocks, METAR and TAF text, ground stations; see
// tools/uat/products.h), which it writes as packed files into wx/fisb/srv at
// most every 15 s while they change (the display loads a product once its
// file has stayed unchanged for 10 s, so a steady stream of uplinks must not
// renew the files faster than that); the graphics product comes from a
// description file (--graphics=FILE, or "uatwxd_graphics.txt" in the home
// when present), because the uplinks' overlay records are not decoded. About
// every 2 s it broadcasts its status record (item 28) from 127.0.0.<unit>,
// naming the newest file of each product, which the display links and loads.
// The counts go into logs/SYSLOG.QLS every 10 s while they change, when the
// display closes its end of the pipe and at the end; it ends once the
// display process has gone, or on SIGTERM.
//   uatwxd.QXE DISPLAY_PID OFFSET [--graphics=FILE]
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/netlink.h"
#include "core/pack.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "tools/gdl90_wire.h"
#include "tools/uat/products.h"
#include "weather/xmstatus.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

constexpr uint16_t kStatusPort = 50010;  // the ADS-B module's port of the display link
constexpr uint8_t kStatusItem = 28;
constexpr uint32_t kTagFisb = 'F' | 'I' << 8 | 'S' << 16 | 'B' << 24;
constexpr const char* kServerDir = "/home/root/wx/fisb/srv/";
constexpr const char* kDefaultGraphics = "uatwxd_graphics.txt";
constexpr double kWriteSeconds = 15;  // longer than the display's 10 s of settling

struct Counts {
    unsigned long frames = 0, good = 0, badCrc = 0, notUplink = 0, bytes = 0;
};

// Into the display's system log, as the servers log.
void LogLine(const char* text) {
    FILE* f = fopen("logs/SYSLOG.QLS", "a");
    if (f == nullptr) return;
    fprintf(f, "uatwxd-INFO: %s\n", text);
    fclose(f);
}

void Log(const Counts& c, const UatProducts& products, const char* when) {
    char line[512];
    int n = snprintf(line, sizeof line,
                     "uplinks %s: %lu frames (%lu good, %lu bad CRC, %lu not uplinks), %lu bytes; products", when,
                     c.frames, c.good, c.badCrc, c.notUplink, c.bytes);
    for (const auto& [id, count] : products.ProductCounts())
        if (n > 0 && static_cast<size_t>(n) < sizeof line)
            n += snprintf(line + n, sizeof line - static_cast<size_t>(n), " %d: %lu", id, count);
    LogLine(line);
}

// The server's clock: the PC's plus the offset the display passed.
timeval Now(long offset) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tv.tv_sec += offset;
    return tv;
}

// Uplink frames as the display hands them on: flag, id 7, 3 bytes time of
// reception, 432 bytes payload, CRC (low byte first), flag; not escaped, so
// a frame is known by its length and its two flags. The CRC is checked with
// the stand-in's own GDL 90 code (tools/gdl90_wire.h).
constexpr size_t kFrameSize = 1 + gdl90wire::kUplinkMessage + 2 + 1;

// Takes the whole frames at the start of buf; what does not start as a frame
// is skipped byte by byte up to the next flag. The good ones are decoded.
void TakeFrames(std::vector<uint8_t>& buf, Counts& c, UatProducts& products, uint32_t now) {
    size_t at = 0;
    while (buf.size() - at >= kFrameSize) {
        if (buf[at] != gdl90wire::kFlag) {
            ++at;
            continue;
        }
        if (buf[at + 1] != gdl90wire::kUplinkId || buf[at + kFrameSize - 1] != gdl90wire::kFlag) {
            if (buf[at + 1] != gdl90wire::kFlag) ++c.notUplink;  // two flags in a row are no frame
            ++at;
            continue;
        }
        ++c.frames;
        const uint8_t* message = &buf[at + 1];
        if (gdl90wire::CrcGood(message, gdl90wire::kUplinkMessage + 2)) {
            ++c.good;
            UAT_UPLINK uplink;
            if (UAT_DecodeUplink(message + 1 + gdl90wire::kUplinkTime, kUatUplinkPayload, &uplink))
                products.AddUplink(uplink, now);
        } else {
            ++c.badCrc;
        }
        at += kFrameSize;
    }
    buf.erase(buf.begin(), buf.begin() + static_cast<long>(at));
}

// The product files: three in turn per product, so that the one the display
// has linked is never the one being written.
class ProductWriter {
public:
    explicit ProductWriter(XM_STATUS* status) : status_(status) {}
    bool Write(UatProduct product, const char* name, const std::vector<uint8_t>& data, const timeval& now) {
        MakeDir("/home/root/wx");
        MakeDir("/home/root/wx/fisb");
        MakeDir("/home/root/wx/fisb/srv");
        uint8_t& rotation = rotation_[product];
        char path[64];  // at most 31 characters: the status record's field
        snprintf(path, sizeof path, "%s%s%02d", kServerDir, name, rotation);
        rotation = static_cast<uint8_t>((rotation + 1) % 3);
        uint8_t time[8];
        const XM_FILE_STAMP stamp{static_cast<uint32_t>(now.tv_sec), static_cast<int32_t>(now.tv_usec)};
        for (int i = 0; i < 4; ++i) {
            time[i] = static_cast<uint8_t>(stamp.sec >> (8 * i));
            time[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(stamp.usec) >> (8 * i));
        }
        if (FilePack(path, kTagFisb, static_cast<uint32_t>(product), 0, time, data.data(),
                     static_cast<uint32_t>(data.size())) == 0)
            return false;
        status_->stamps[product] = stamp;
        snprintf(status_->names[product], sizeof status_->names[product], "%.31s", path);
        return true;
    }

private:
    XM_STATUS* status_;
    uint8_t rotation_[kXmStatusProducts] = {};
};

// Writes each product that changed since it was last written; false when
// none had.
bool WriteProducts(UatProducts& products, ProductWriter& writer, const timeval& now) {
    struct Entry {
        UatProduct product;
        const char* name;
        std::vector<uint8_t> (UatProducts::*make)() const;
    };
    static constexpr Entry kEntries[] = {
        {kUatNexrad, "nexrad", &UatProducts::Nexrad},
        {kUatMetar, "metar", &UatProducts::Metar},
        {kUatTaf, "taf", &UatProducts::Taf},
        {kUatGndStn, "gndstn", &UatProducts::GroundStations},
    };
    bool any = false;
    for (const Entry& e : kEntries) {
        if (!products.TakeChanged(e.product)) continue;
        any = true;
        if (!writer.Write(e.product, e.name, (products.*e.make)(), now))
            LogLine((std::string("cannot write the product ") + e.name).c_str());
    }
    return any;
}

// The status record as item 28 of the display link, to the link's broadcast
// address from this unit's own address.
class StatusSender {
public:
    StatusSender() {
        const char* s = getenv("COCKPIT_UNIT");
        const long unit = s ? strtol(s, nullptr, 10) : kUnitPrimary;
        unit_ = unit > 0 && unit < 255 ? static_cast<int>(unit) : kUnitPrimary;
        char text[32];
        in_addr a{};
        if (inet_pton(AF_INET, PlatformLinkAddress(unit_, text, sizeof text), &a) == 1) source_ = a.s_addr;
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        if (fd_ >= 0 && setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~StatusSender() {
        if (fd_ >= 0) close(fd_);
    }
    StatusSender(const StatusSender&) = delete;
    StatusSender& operator=(const StatusSender&) = delete;
    int Unit() const { return unit_; }
    bool Open() const { return fd_ >= 0; }
    void Send(const XM_STATUS& status) {
        if (fd_ < 0) return;
        uint8_t datagram[kNetHeaderSize + sizeof(XM_STATUS)];
        NET_HEADER h{};
        h.magic0 = 6;
        h.magic1 = 3;
        h.version = 1;
        h.type = kStatusItem;
        h.length = static_cast<uint16_t>(sizeof(XM_STATUS));
        h.seq = sequence_++;
        memcpy(datagram, &h, sizeof h);
        memcpy(datagram + kNetHeaderSize, &status, sizeof status);
        PlatformSendBroadcast(fd_, PlatformPort(kStatusPort), datagram, sizeof datagram, source_);
    }

private:
    int fd_ = -1;
    int unit_ = kUnitPrimary;
    uint32_t source_ = 0;
    uint32_t sequence_ = 0;
};

// The graphics product from the description file; false (logged) when the
// file is named and cannot be read or does not read as a description.
bool LoadGraphics(const std::string& file, bool named, long offset, std::vector<uint8_t>* product) {
    FILE* f = fopen(file.c_str(), "r");
    if (f == nullptr) {
        if (named) LogLine(("graphics: cannot open " + file).c_str());
        return false;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (1u << 20)) text.append(buf, n);
    fclose(f);
    std::string error;
    if (!UAT_ParseGraphics(text, Now(offset).tv_sec, product, &error)) {
        LogLine(("graphics: " + file + " " + error).c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string graphics = kDefaultGraphics;
    bool graphicsNamed = false;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--graphics=", 11) == 0) {
            graphics = argv[i] + 11;
            graphicsNamed = true;
        } else {
            args.emplace_back(argv[i]);
        }
    }
    if (args.size() != 2) {
        fprintf(stderr, "usage: uatwxd.QXE DISPLAY_PID OFFSET [--graphics=FILE]\n");
        return 255;
    }
    const int display = atoi(args[0].c_str());
    const long offset = static_cast<long>(strtoul(args[1].c_str(), nullptr, 10));
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    signal(SIGPIPE, SIG_IGN);
    // A relative description file is the caller's; read it before entering the root.
    char cwd[4096];
    if (graphicsNamed && graphics[0] != '/' && getcwd(cwd, sizeof cwd) != nullptr)
        graphics = std::string(cwd) + "/" + graphics;
    char why[256];
    // The display's root (COCKPIT_ROOT); its home is the working directory.
    if (!PlatformEnterRoot(nullptr, why, sizeof why)) {
        fprintf(stderr, "uatwxd_stub: %s\n", why);
        return 1;
    }
    for (const char* dir : {"wx", "wx/fisb", "wx/fisb/srv"}) mkdir(dir, 0777);
    unlink("wx/fisb/srv/datapipe");
    if (mkfifo("wx/fisb/srv/datapipe", 0666) != 0) {
        fprintf(stderr, "uatwxd_stub: cannot make wx/fisb/srv/datapipe: %s\n", strerror(errno));
        return 1;
    }
    chmod("wx/fisb/srv/datapipe", 0666);
    // Read end kept open from here on, so that the display's non-blocking
    // open for writing finds a reader.
    int pipe = open("wx/fisb/srv/datapipe", O_RDONLY | O_NONBLOCK);
    if (pipe < 0) return 1;

    char fifo[512];
    PlatformPath("/home/root/fisbfifo", fifo, sizeof fifo);
    const int announce = open(fifo, O_WRONLY);  // waits for the display's reader
    if (announce < 0) return 0;
    char line[64];
    snprintf(line, sizeof line, "uatwxd PID %d %ld\n", static_cast<int>(getpid()), offset);
    if (write(announce, line, strlen(line)) < 0) return 0;

    XM_STATUS status{};
    StatusSender sender;
    status.serverUnit = sender.Unit();
    status.broadcastOpen = sender.Open() ? 1 : 0;
    ProductWriter writer(&status);
    std::vector<uint8_t> graphicsProduct;
    if (LoadGraphics(graphics, graphicsNamed, offset, &graphicsProduct))
        writer.Write(kUatTfr, "tfr", graphicsProduct, Now(offset));

    Counts counts;
    UatProducts products;
    std::vector<uint8_t> stream;
    unsigned long soFarBytes = 0;  // counted at the last periodic line
    bool closeLogged = true;        // nothing new since the last close
    time_t lastLog = time(nullptr);
    timeval lastWrite{}, lastStatus{};
    auto since = [](const timeval& a, const timeval& b) {
        return static_cast<double>(a.tv_sec - b.tv_sec) + (a.tv_usec - b.tv_usec) * 1e-6;
    };
    // Reads what is in the pipe: read's result, 0 at the end of the input
    // (no writer and nothing left).
    const auto take = [&] {
        uint8_t buf[4096];
        const ssize_t n = read(pipe, buf, sizeof buf);
        if (n > 0) {
            counts.bytes += static_cast<unsigned long>(n);
            stream.insert(stream.end(), buf, buf + n);
            TakeFrames(stream, counts, products, static_cast<uint32_t>(Now(offset).tv_sec));
            closeLogged = false;
        }
        return n;
    };
    while (g_stop == 0 && (display <= 0 || kill(display, 0) == 0 || errno == EPERM)) {
        pollfd p{pipe, POLLIN, 0};
        if (poll(&p, 1, 200) > 0 && take() == 0) {
            // The display closed its end (it opens the pipe with its first
            // uplink and again after a failed write): a pause in the input,
            // not its end. A fresh read end waits in poll for the display's
            // next open, where the old one would report the hang-up at once.
            if (!closeLogged) {
                closeLogged = true;
                Log(counts, products, "writer closed");
            }
            const int fresh = open("wx/fisb/srv/datapipe", O_RDONLY | O_NONBLOCK);
            if (fresh >= 0) {
                close(pipe);
                pipe = fresh;
            } else {
                usleep(100000);
            }
        }
        const timeval now = Now(offset);
        if (since(now, lastWrite) >= kWriteSeconds && WriteProducts(products, writer, now)) lastWrite = now;
        if (since(now, lastStatus) >= 2) {
            lastStatus = now;
            status.time = static_cast<uint32_t>(now.tv_sec);
            status.usec = static_cast<int32_t>(now.tv_usec);
            sender.Send(status);
        }
        if (time(nullptr) - lastLog >= 10 && counts.bytes != soFarBytes) {
            soFarBytes = counts.bytes;
            lastLog = time(nullptr);
            Log(counts, products, "so far");
        }
    }
    // What the display wrote before the end counts: the rest of a frame read
    // in part, and whole frames not read yet. Bounded by what a pipe holds,
    // so that a display still writing cannot keep it from ending.
    for (unsigned long before = counts.bytes; counts.bytes - before < (1ul << 20) && take() > 0;) {
    }
    WriteProducts(products, writer, Now(offset));
    Log(counts, products, "end");
    close(announce);
    close(pipe);
    unlink("wx/fisb/srv/datapipe");
    return 0;
}
