// The VP-X controller as the display's peer: its own frame code (not the
// display's), a model of 31 outputs with names, currents and status codes,
// the flap and two trim motors that move while jogs arrive, the wig-wag and
// the starter. It answers queries and configuration writes (with
// acknowledgement errors), sends its status, currents, motor state and output
// status periodically, and takes script commands that inject faults. Driven
// on a clock its holder advances (the tests' or the real one).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vpxbox {

// E7 7E major minor dest 01 00 n payload check; check = ~XOR of the rest.
std::vector<uint8_t> BuildFrame(uint8_t major, uint8_t minor, uint8_t dest, const std::vector<uint8_t>& payload);
bool FrameCheckOk(const std::vector<uint8_t>& frame);

struct Output {
    std::string name;
    bool on = true;
    uint16_t current = 0;  // tenths of an ampere while on
    uint8_t status = 0;    // 0 OK, 8 over-current ...
    uint8_t breaker = 5, switchId = 11, fault = 1, enable = 1;
};

class Model {
public:
    explicit Model(uint8_t hw = 1, uint8_t swMajor = 2, uint8_t swMinor = 4);

    // Bytes from the display, in any chunking.
    void Receive(const uint8_t* data, size_t size);
    // Advances the model's clock; periodic frames fall due.
    void Step(double seconds);
    // One script command; false (and a line in the log) when not understood.
    bool Command(const std::string& line);
    // What the controller sends next, and its log lines, since the last call.
    std::vector<uint8_t> TakeOutput();
    std::vector<std::string> TakeLog();

    // State for tests.
    double Now() const { return now_; }
    uint8_t FlapPosition() const { return flapPos_; }
    uint8_t PitchPosition() const { return pitchPos_; }
    uint8_t RollPosition() const { return rollPos_; }
    const Output& Out(int k) const { return outputs_[static_cast<size_t>(k)]; }
    size_t FramesReceived() const { return framesRx_; }
    bool Silent() const { return now_ < silentUntil_; }
    // True once after the display asked for the boot loader (0x10/2).
    bool TakeBootRequest() {
        const bool r = bootRequested_;
        bootRequested_ = false;
        return r;
    }

private:
    void Frame(const std::vector<uint8_t>& f);
    void Handle(uint8_t major, uint8_t minor, uint8_t dest, const std::vector<uint8_t>& p);
    void Send(uint8_t major, uint8_t minor, uint8_t dest, const std::vector<uint8_t>& payload);
    void Ack(uint8_t device, uint8_t error);
    void Log(const std::string& line) { log_.push_back(line); }
    void AnswerSpec(uint8_t device);
    uint16_t TotalCurrent() const;

    uint8_t hw_, swMajor_, swMinor_;
    double now_ = 0;
    std::vector<Output> outputs_;
    uint8_t flapCfg_[11] = {0xC0, 20, 220, 90, 150, 8, 180, 0, 100, 0, 20};
    uint8_t rollCfg_[7] = {0xC0, 20, 220, 120, 40, 0, 120};
    uint8_t pitchCfg_[7] = {0x40, 20, 220, 120, 40, 0, 120};
    uint8_t wigwagCfg_[4] = {4, 7, 10, 80};
    uint8_t systemCfg_[2] = {0, 255};
    uint8_t flapPos_ = 20, pitchPos_ = 120, rollPos_ = 120;
    double flapJogUntil_ = -1, pitchJogUntil_ = -1, rollJogUntil_ = -1;
    int flapDir_ = 0, pitchDir_ = 0, rollDir_ = 0;
    bool starter_ = false, wigwagFlash_ = false, wigwagSteady_ = false, zeroCurrent_ = false;
    double silentUntil_ = -1;
    int badChecks_ = 0;  // frames still to go out with a wrong check byte
    double nextStatus_ = 0, nextCurrents_ = 0.1, nextMotor_ = 0.05, nextDevStatus_ = 0.2, motorTick_ = 0;
    std::vector<uint8_t> rx_;
    std::vector<uint8_t> out_;
    std::vector<std::string> log_;
    size_t framesRx_ = 0;
    bool bootRequested_ = false;
};

}  // namespace vpxbox
