// The 'UU'-packet model of the AHRS emulator (a Crossbow unit at 57600 baud).
//
// Packets both ways: 'U' 'U', a two-character type, a length byte n, n payload
// bytes, and the CRC-16 (polynomial 0x1021 from 0x1D0F, most significant bit
// first) of the type, length and payload, big-endian. The unit streams "AU"
// attitude packets (42 bytes of payload) built from the attitude and the
// status word; it acknowledges the leveling fields ("SF" -> "SF"), the iron
// calibration's start and end ("WC" -> "WC", then "CD" after the taxi time,
// and "CB" after the end), answers "GP" with the packet asked for ("T0", "T1",
// "F7"; any other type with the error packet 0x15 0x15), and checks the "GD"
// aiding packets. Every packet received is logged with its verdict. While the
// root's AHRS power pin (GPIO 180) reads 0 the unit is unpowered: it sends
// nothing and takes nothing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/ahrs_sim/ahrs_model.h"

namespace ahrssim {

uint16_t UuCrc(std::string_view bytes);
// A whole packet of a type and payload.
std::string UuPacket(std::string_view type, std::string_view payload);

struct UuOptions {
    double roll = 0, pitch = 0, heading = 0;  // degrees; a bank is a coordinated turn
    int status = 0x4000;                      // the unit's status word (bit 14: aiding taken)
    double rateHz = 25;
    double taxiSeconds = 3;                   // from the calibration's start to "CD"
    int badCrcEvery = 0, falsePreambleEvery = 0, noiseEvery = 0;  // every Nth attitude packet
    std::string root;                         // where sys/class/gpio/gpio180/value is read
};

bool ParseUuOption(const std::string& arg, UuOptions* o, std::string* error);
extern const char* const kUuUsage;

class Uu : public AhrsModel {
public:
    explicit Uu(const UuOptions& options) : opt_(options) {}
    void Step(int64_t nowMs) override;
    void Feed(std::string_view bytes) override;
    int aidingGood() const { return aidingGood_; }
    int badPackets() const { return badPackets_; }

private:
    bool Powered() const;
    void Handle(std::string_view pkt);
    void SendAttitude();
    UuOptions opt_;
    bool started_ = false;
    int64_t origin_ = 0;
    double nextAu_ = 0;
    int64_t cdAt_ = -1;
    int sent_ = 0;
    int aidingGood_ = 0, badPackets_ = 0;
    bool wasPowered_ = true;
    std::string in_;
};

}  // namespace ahrssim
