// The navigation devices of the serial ports as peers of the display, flying
// one leg (tools/leg_geometry.h): a GPS navigator speaking the RS-232 aviation
// format, an ARINC 429 adapter behind a GPS and VOR/ILS navigator, and an SL30
// VOR/ILS receiver with its station at the leg's end. Each model says which
// bytes it sends at a time t (seconds since the port was opened) and reads what
// the display sends back, turning it into readable lines. Written from the
// devices' side of the wire: nav_emu runs them on pseudo-terminals, and the
// process test of these devices drives the same models.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "tools/leg_geometry.h"

namespace navemu {

struct Options {
    leg::Leg leg;
    std::string fromId = "ORIG", toId = "DEST";
    // The VOR (or localizer) at the leg's end.
    double freq = 113.90;        // MHz
    double standby = 110.30;     // MHz, the SL30's standby frequency
    bool localizer = false;
    std::string stationId;       // default: the waypoint's identifier
    double obs = -1;             // the receiver's initial OBS, degrees; default the leg's magnetic course
    // ARINC adapter.
    std::string version = "V1.23";
    double switchAfter = -1;     // seconds until label 100 reports NAV; < 0 never
    bool integrityFail = false;  // label 261's integrity-failure discrete
    std::time_t utcStart = 0;    // UTC of t = 0 (the date and time labels); 0 the host's clock at start
    // Scripted faults: every faultEvery-th message spoilt by `fault`, and
    // nothing sent from silenceFrom to silenceTo seconds.
    enum class Fault { kNone, kSum, kLength };
    Fault fault = Fault::kNone;
    int faultEvery = 0;
    double silenceFrom = -1, silenceTo = -1;
};

// Degrees, minutes and hundredths of a minute of |angle| (hundredths truncated).
struct Dmh {
    int deg, min, hund;
};
Dmh SplitDegrees(double angle);

// One model. Output(t) returns the bytes due at t since the last call (the
// first call gives what is due at once); Input() takes bytes from the display
// in any chunking and appends one readable line per message.
class Device {
public:
    explicit Device(const Options& o) : opt_(o) {}
    virtual ~Device() = default;
    virtual std::string Output(double t) = 0;
    virtual void Input(const char* data, size_t n, std::vector<std::string>* lines) = 0;
    // A command line ("nav", "gps", "obs 123", ...); false when unknown.
    virtual bool Command(const std::string& line) { return line.empty(); }
    // The leg state at t (the flight starts over once the leg is flown).
    leg::LegState StateAt(double t) const;

protected:
    // True when the event of the period is due at t (the first call is due).
    static bool Due(double t, double period, double* next);
    // Appends one message, spoilt when the scripted fault is due for it.
    void Emit(std::string* out, const std::string& message);
    // The message with a wrong sum (kSum) or a wrong length (kLength).
    virtual std::string Spoil(const std::string& message, Options::Fault fault) const = 0;
    // Nothing goes out during the scripted silence.
    std::string Sent(double t, const std::string& out) const;
    Options opt_;
    std::string rx_;
    int messages_ = 0;
};

// The aviation-format navigator (device kinds 6, 8, 22, 30): one block a second.
class AvtnDevice : public Device {
public:
    using Device::Device;
    std::string Output(double t) override;
    void Input(const char* data, size_t n, std::vector<std::string>* lines) override;
    // The block of the leg at t: STX, the items each ended by CR, ETX.
    std::string Block(double t) const;
    int blocksReceived() const { return blocks_; }
    // A block without its first item's CR (kSum), or cut to 117 bytes (kLength).
    std::string Spoil(const std::string& message, Options::Fault fault) const override;
    const std::vector<std::string>& lastItems() const { return lastItems_; }

private:
    double next_ = 0;
    int blocks_ = 0;
    std::vector<std::string> lastItems_;  // readable, one per item
};

// ARINC 429 word helpers (labels are given as their octal numbers, e.g. 0100).
// Two's-complement binary: the value in units of lsb, `bits` bits below the
// sign bit 31, the status in bits 9-10.
uint32_t BnrWord(int label, double value, double lsb, int bits, int ssm = 3);
// An angle in degrees as a 12-bit binary word (lsb 180/4096 degrees).
uint32_t AngleWord(int label, double degrees, int ssm = 3);
// One adapter frame: STX '$' type digit N data sum CR LF ETX, words most
// significant byte first, then the extra bytes.
std::string ArincFrame(char type, int number, const std::vector<uint32_t>& words, const std::string& extra = {});

// The ARINC adapter (device kind 5, 57600 baud): A0 every 5 s, V1, G1 and G2
// five times a second, G3 once a second. Label 100 of G1 tells which part of
// the navigator is active: GPS (1) until switched to NAV (2).
class ArincDevice : public Device {
public:
    explicit ArincDevice(const Options& o);
    std::string Output(double t) override;
    void Input(const char* data, size_t n, std::vector<std::string>* lines) override;
    bool Command(const std::string& line) override;  // "nav", "gps"
    void SetNav(bool nav) { nav_ = nav; }
    bool nav() const { return nav_; }
    // A restarted adapter with this version: its A0 goes out at once.
    void SetVersion(const std::string& v) {
        opt_.version = v;
        nextA_ = 0;
    }
    std::string A0() const;
    std::string V1(double t) const;
    std::string G1(double t) const;
    std::string G2(double t) const;
    std::string G3(double t) const;
    // A frame with its sum off by one (kSum), or claiming 4 data bytes more (kLength).
    std::string Spoil(const std::string& message, Options::Fault fault) const override;
    int framesReceived() const { return frames_; }
    int badFrames() const { return bad_; }
    // The six words of the last good frame from the display and its brightness.
    const std::vector<uint32_t>& lastWords() const { return lastWords_; }
    int lastBrightness() const { return bright_; }

private:
    std::time_t utcStart_;
    bool nav_ = false;
    bool switched_ = false;
    double nextA_ = 0, nextFast_ = 0, nextG3_ = 0;
    int frames_ = 0, bad_ = 0, bright_ = -1;
    std::vector<uint32_t> lastWords_;
};

// One SL30 sentence: "$PMRRV", the identifier, the data, the 8-bit sum of the
// characters from the identifier on as two characters offset from '0', CR LF.
std::string Sl30Sentence(const std::string& id, const std::string& data);

// The SL30 receiver (device kind 4): V21, V22 and V23 twice a second, V24,
// V25 and V28 once a second; takes "$PMRRV34nnn" as its OBS.
class Sl30Device : public Device {
public:
    explicit Sl30Device(const Options& o);
    std::string Output(double t) override;
    void Input(const char* data, size_t n, std::vector<std::string>* lines) override;
    bool Command(const std::string& line) override;  // "obs N"
    std::string V21(double t) const;
    std::string V22() const;
    std::string V23(double t) const;
    std::string V24() const;
    std::string V25() const;
    std::string V28() const;
    // A sentence with a wrong sum (kSum), or padded past 25 characters (kLength).
    std::string Spoil(const std::string& message, Options::Fault fault) const override;
    int obs() const { return obs_; }
    // The courses taken from "$PMRRV34" sentences with a good sum, in order.
    const std::vector<int>& coursesReceived() const { return courses_; }
    int badSentences() const { return bad_; }
    // Deviation (signed, 127 = full scale) and TO (true) / FROM of the needle at t.
    void Needle(double t, int* dev, bool* to) const;

private:
    int obs_ = 0;
    double nextFast_ = 0, nextSlow_ = 0;
    std::vector<int> courses_;
    int bad_ = 0;
};

enum class Kind { kAvtn, kArinc, kSl30 };
bool KindFromName(const std::string& name, Kind* kind);
std::unique_ptr<Device> MakeDevice(Kind kind, const Options& o);

}  // namespace navemu
