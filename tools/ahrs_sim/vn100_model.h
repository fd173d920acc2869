// The VN-100 model of the AHRS emulator.
//
// Sentences both ways are "$VN" + command, comma-separated fields, "*", a
// checksum in hexadecimal and CR LF. The checksum is the 8-bit XOR of the
// characters between "$" and "*" (2 digits) or the CRC-16 of polynomial 0x1021,
// initial value 0 (4 digits). The unit sends the XOR, and in the boot loader
// the CRC; it takes a command with either (by the number of digits), and in the
// boot loader with the CRC only. Commands with a wrong or missing checksum, an
// unknown name or bad fields are answered with "$VNERR,NN" and change nothing.
//
// The unit streams the async output set by registers 6 (type: 0 off, 14
// "$VNYMR", 246 "$VNYMF") and 7 (rate in Hz): yaw, pitch, roll in degrees, the
// compensated magnetometer, the accelerometer (m/s^2, about -9.81 on z when
// level) and the gyros (rad/s), then ",T<count>" (200 counts per second of
// run time) and ",S<4 hex digits>" (status) when register 30 asks for them.
// The status word: bits 0-1 the attitude quality (0 excellent .. 3 not
// tracking), 2 gyro saturation, 3-12 further conditions; bit 10 (the unit
// uses its own hard/soft-iron estimate) is set while register 44 runs the
// estimator (mode 1) and applies it (output 3). Other bits come from the
// --status option.
//
// Register 44 (magnetometer calibration control) holds the estimator mode
// (0 off, 1 running, 2 reset), its output (0..3; 3 applies the estimate) and
// its convergence rate (1..5); other values are refused.
//
// Registers read: 1 model, 3 serial number, 4 firmware, 6, 7, 23 (iron
// compensation: the 3x3 matrix row by row and the offset), 26 (reference frame),
// 30 (communication), 35 (filter), 44 (magnetometer calibration control), 50
// (velocity aiding), 51 (velocity compensation control), 252 (the raw
// magnetometer, accelerometer and gyro: the calibration measurement). Writes
// (all but 1, 3, 4 and 252) are acknowledged with the register as it now
// stands. "$VNWNV" saves the settings; "$VNRST" restarts the unit from the
// saved ones (run time from 0); "$VNRFS" restores the factory settings and
// restarts; "$VNTAR" is acknowledged; "$VNFWU" enters the boot loader.
//
// Boot loader: after the "$VNFWU" acknowledgement the unit waits for a blank,
// answers with the banner "VectorNav Bootloader v..." and a line end, then
// answers each "$VNBLD,<record>" with "$VNBLD,<code in hex>": 0 taken, 5 bad
// checksum, 1 a record that is not hexadecimal. The record "00000001FF" (the
// end record of a HEX image) completes the upgrade: the unit restarts with the
// new firmware. "$VNRST" in the boot loader restarts the old one.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ahrs_sim/ahrs_model.h"

namespace ahrssim {

// 8-bit XOR and CRC-16 (0x1021, initial 0, most significant bit first) of text.
uint8_t VnXor(std::string_view text);
uint16_t VnCrc16(std::string_view text);

// The horizontal and vertical (down) field in gauss of a tilted dipole whose
// north pole is at 80.08 N, 72.21 W, at a position in degrees.
void DipoleField(double latDeg, double lonDeg, double* h, double* z);

struct Vn100Options {
    // Attitude in degrees (heading magnetic); a bank is flown as a coordinated
    // turn (no side force), heading held.
    double roll = 0, pitch = 0, heading = 0;
    // Seconds per turn of a taxi circle to the right; 0 stands still. With
    // taxiTurns, the aircraft stands until the first read of register 252 (the
    // display's calibration measurement), then taxis that many turns and stops.
    double taxiSeconds = 0;
    double taxiTurns = 0;
    // The magnetometer reads soft * field + hard (sensor frame, gauss).
    std::array<double, 3> hardIron{0, 0, 0};
    std::array<double, 9> softIron{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The earth's field: horizontal and vertical (down), gauss. The default is
    // the dipole at 0 N 0 E.
    double fieldH = 0, fieldZ = 0;
    bool fieldSet = false;
    double uptimeS = 0;  // run time at the start
    std::string firmware = "1.1.144.2";
    std::string upgradeTo;  // firmware after a completed upgrade; empty: unchanged
    std::string modelText = "VN-100T";
    std::string serialText = "0100034567";
    // Faults.
    double silentAfterS = -1;  // nothing is sent from then on
    bool noStatus = false;     // no "S" field, whatever register 30 says
    bool noAidingAck = false;  // register-50 writes are not acknowledged
    double noAidingAckFrom = 0, noAidingAckUntil = -1;  // seconds; -1: for good
    double readbackOffsetKt = 0;  // added to the register-50 value read back
    // Status bits reported from `from` to `until` seconds after the start
    // (until < 0: for good), on top of those the unit's state sets.
    struct StatusBits {
        unsigned bits;
        double from, until;
    };
    std::vector<StatusBits> status;
    int badChecksumEvery = 0;     // every Nth sentence sent has a wrong checksum
    struct FwCode {
        int record;  // 0-based
        int code;
        int times;  // -1: every time
    };
    std::vector<FwCode> fwCodes;
};

// Takes one option; false with *error set when it is not a VN-100 option or
// its value is bad.
bool ParseVn100Option(const std::string& arg, Vn100Options* o, std::string* error);

// The options text of the program's usage.
extern const char* const kVn100Usage;

class Vn100 : public AhrsModel {
public:
    explicit Vn100(const Vn100Options& options);
    void Step(int64_t nowMs) override;
    void Feed(std::string_view bytes) override;

    // Register values as numbers (the settings registers and 50).
    using Registers = std::map<int, std::vector<double>>;
    const Registers& current() const { return current_; }
    const Registers& saved() const { return saved_; }
    static Registers Factory();
    bool inBootLoader() const { return bootLoader_; }
    int checksumBits() const { return bootLoader_ ? 16 : 8; }
    const std::string& firmware() const { return firmware_; }
    // Records taken by the boot loader (code 0), in order.
    const std::vector<std::string>& records() const { return records_; }
    int resets() const { return resets_; }
    // The attitude now: degrees, yaw in -180..180.
    void Attitude(double* yaw, double* pitch, double* roll) const;
    // The status word the unit reports now.
    unsigned Status() const;

private:
    void Handle(std::string_view line);
    void HandleBootLoader(std::string_view name, const std::vector<std::string_view>& fields);
    void ReadRegister(const std::vector<std::string_view>& fields);
    void WriteRegister(const std::vector<std::string_view>& fields);
    void Send(std::string_view body, int bits);
    void SendError(int code, const char* why);
    void StreamDue();
    void Restart(const char* why, bool factory);
    std::string RegisterText(int reg) const;
    std::string Measurement() const;
    // Raw sensor vectors in the sensor frame.
    void Sensors(double mag[3], double acc[3], double gyro[3]) const;
    bool Silent() const;
    double TaxiTurned() const;  // turns taxied so far
    bool Taxiing() const;

    Vn100Options opt_;
    Registers current_, saved_;
    std::string firmware_;
    bool started_ = false;
    int64_t origin_ = 0;       // time of the first Step, ms
    int64_t bootAt_ = 0;       // unit time of the last start, ms
    double uptimeAtBoot_ = 0;  // run time at bootAt_, s
    int64_t outputFrom_ = 0;   // no output before (the restart delay)
    double nextOutput_ = 0;    // unit time of the next async sentence, ms
    std::string in_;           // a command being received
    bool bootLoader_ = false;
    bool bannerSent_ = false;
    bool upgradeDone_ = false;
    int64_t upgradeRestartAt_ = -1;
    std::vector<std::string> records_;
    std::map<int, int> fwCodeUsed_;
    int64_t taxiFrom_ = -1;  // start of a counted taxi
    int sentCount_ = 0;
    int resets_ = 0;
    bool silentLogged_ = false;
};

// Writes a firmware image of `records` HEX records (ending in the end record)
// and the version file beside it into dir: "ahrsInfo.txt" with "Version:" and
// "FileName:" lines. False with *error set when a file cannot be written.
bool WriteVn100Image(const std::string& dir, const std::string& version, int records, std::string* error);

}  // namespace ahrssim
