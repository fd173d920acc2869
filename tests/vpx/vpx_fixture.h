// Common set-up of the VP-X tests: a fresh root with the system log, the
// manual tick clock, a VP-X installed and reached through the other display
// (port 5), so that every frame the display sends is caught as link item 24.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "platform/counter.h"
#include "tests/support/test_support.h"
#include "ui/messages.h"
#include "vpx/vpx_link.h"

namespace vpxtest {

using Bytes = std::vector<uint8_t>;

// A frame as the wire carries it, check byte computed here.
inline Bytes Frame(uint8_t major, uint8_t minor, uint8_t dest, const Bytes& payload) {
    Bytes f = {0xE7, 0x7E, major, minor, dest, 0x01, 0x00, static_cast<uint8_t>(payload.size())};
    f.insert(f.end(), payload.begin(), payload.end());
    uint8_t x = 0;
    for (uint8_t b : f) x = static_cast<uint8_t>(x ^ b);
    f.push_back(static_cast<uint8_t>(x ^ 0xFF));
    return f;
}

// Item-24 payloads the display broadcast (75 bytes each).
inline std::vector<Bytes>& Sent() {
    static std::vector<Bytes> sent;
    return sent;
}
inline void CatchItem(const uint8_t* datagram, int32_t length) {
    if (length > kNetHeaderSize && datagram[3] == 24)
        Sent().emplace_back(datagram + kNetHeaderSize, datagram + length);
}
// The frames sent (each cut to its own length).
inline std::vector<Bytes> SentFrames() {
    std::vector<Bytes> out;
    for (const Bytes& p : Sent()) {
        const size_t n = p.size() >= 8 ? std::min<size_t>(p[7] + 9u, p.size()) : p.size();
        out.emplace_back(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}
inline size_t CountSent(uint8_t major, uint8_t minor) {
    size_t n = 0;
    for (const Bytes& p : Sent())
        if (p.size() >= 4 && p[2] == major && p[3] == minor) ++n;
    return n;
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class VpxTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        static uint32_t base = 0x20000000;
        base += 0x01000000;
        TickUseManualClock(base);
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        ResetSerialState();
        ResetVpxState();
        ResetMessageState();
        G_modules[MOD_VPX] = G_moduleDefaults[MOD_VPX];
        G_modules[MOD_VPX].hwMode = 1;
        NetInitItems();
        NetSetItemData(24, G_Vpx.msg, G_Vpx.msg, sizeof G_Vpx.msg);
        Sent().clear();
        NetSetSendObserver(CatchItem);
    }
    void TearDown() override {
        NetSetSendObserver(nullptr);
        PlatformUseManualCounter(false);
    }
    // A frame into the parser as the serial framer hands it over.
    static void Receive(Bytes f) { VPX_ParseMsg(f.data(), static_cast<int32_t>(f.size()), 3); }
    std::string Log() const { return testsupport::LogText(root_); }

    testsupport::TempRoot root_;
};

}  // namespace vpxtest
