// ARINC adapter link, receiving: the frame check and the decoding of the
// adapter's messages into the block of the navigation-source slot.
//
//   A0  adapter version text (5 bytes)
//   V1  VOR/ILS: 034 frequency, 0100 course, 0173 localizer, 0174 glideslope,
//       0222 bearing, 0371 equipment
//   G1  GPS guidance: 0261 discretes, 0100 course, 0114 desired track,
//       0115 bearing to waypoint, 0116 cross track, 0117 vertical deviation,
//       0326 lateral scale, 0327 vertical scale, 0121 roll steering (36 bytes)
//   G2  position and motion: 0310, 0311 position, 0320 heading, 0312 ground
//       speed, 0313 track, 0251 distance, 0252 time to go
//   G3  0260 date, 0125 time, 0371 equipment, 0147 variation
//   G4  waypoint flag only
#include "devices/arinc.h"

#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/navupdate.h"
#include "devices/protocols.h"
#include "devices/serial.h"

// Turns one received adapter frame into decoded values in the block of the slot its port feeds.
// ParseArincMsg picks the block, checks type, length and checksum, then hands the stored data to
// DecodeArincMsg, which chooses a decoder by message type and number. The decoders cut the data
// into 32-bit words, and a word is decoded only when its low byte carries the label expected at
// that position. Blocks keep their values between frames, so a reader has to go by the valid flags
// and ticks. ResetArincState returns the blocks and the log limits to their start.
ARINC_BLOCK G_Arinc[kArincBlockCount];

namespace {
constexpr uint32_t kLogInterval = 32768;  // 1 s
constexpr int32_t kCrcLogMax = 5;

// These log limits are shared by all ports: a noisy port uses up the messages of the others until
// ResetArincState.
int32_t g_crcErrors = 0;
bool g_versionLogged = false;
bool g_unknownLogged = false;
uint32_t g_unknownTick = 0;

int32_t Round(double v) { return NavRound(v, INT32_MIN, INT32_MAX); }

// Word k of the message; a word past the data count is absent (0), so that
// nothing of an earlier message is decoded again.
uint32_t Word(const ARINC_BLOCK& b, int32_t k) {
    // An absent word becomes 0, whose label byte is 0. No decoder here expects label 0, so Take
    // then marks the entry invalid.
    if (4 * k + 4 > b.msgLen) return 0;
    const uint8_t* d = b.data + 4 * k;
    return static_cast<uint32_t>(d[0]) << 24 | static_cast<uint32_t>(d[1]) << 16 | static_cast<uint32_t>(d[2]) << 8 |
           d[3];
}

// Stamps the entry when its word carries the label; clears valid otherwise.
bool Take(ARINC_LABEL& e, uint8_t label, uint32_t now) {
    // Labels are compared in octal, as the callers write them. On a mismatch only valid changes:
    // the old value, ssm and tick stay in the entry, so a value means nothing without its valid
    // flag.
    if ((e.word & 0xFF) != label) {
        e.valid = 0;
        return false;
    }
    // The two status bits are only stored. They do not affect valid, so a user of the entry has to
    // judge ssm itself.
    e.ssm = static_cast<uint8_t>((e.word >> 9) & 3);
    e.tick = now;
    e.valid = 1;
    return true;
}

// With 12 bits the scale is 1800/4096, which gives tenths of a degree: a field of 1024 becomes
// 450, that is 45.0 degrees. The 15-bit heading uses 1800/32768 for the same unit.
int32_t AngleBnr(uint32_t w, int32_t n, double scale) { return NavAngle(Round(BnrField(w, n) * scale)); }

void DecodeCourse(ARINC_LABEL& e) {
    e.value = AngleBnr(e.word, 12, 0.43945312);
    e.bits14 = static_cast<uint8_t>((e.word >> 14) & 3);
    e.bit13 = static_cast<uint8_t>((e.word >> 13) & 1);
}

void DecodeEquip(ARINC_LABEL& e) {
    e.id1 = static_cast<uint8_t>((e.word >> 21) & 63);
    e.id2 = static_cast<uint8_t>((e.word >> 13) & 255);
}

void DecodeV1(ARINC_BLOCK& b, uint32_t now) {
    b.vorValid = 1;
    b.vorTick = now;
    ARINC_LABEL* const words[] = {&b.vorFreq, &b.vorCourse, &b.locDev, &b.gsDev, &b.vorBearing, &b.vorEquipId};
    // The order of the table is the order of the words in the message. Raw words are stored before
    // any label check, because Take reads the label from the entry itself.
    for (int32_t k = 0; k < 6; ++k) words[k]->word = Word(b, k);
    if (Take(b.vorFreq, 034, now)) {
        const uint32_t w = b.vorFreq.word;
        // The frequency is BCD, with three bits for the tens of MHz and four for each digit below;
        // the leading 100 is implied. Digits 1, 0, 3, 0 give mhz 110 and hundredths 30.
        b.vorFreq.mhz = static_cast<int32_t>(100 + 10 * (w >> 29) + ((w >> 25) & 15));
        b.vorFreq.hundredths = static_cast<int32_t>(10 * ((w >> 21) & 15) + ((w >> 17) & 15));
        b.vorFreq.flag16 = static_cast<int32_t>(w & 0x10000);
        b.vorFreq.flag14 = static_cast<int32_t>(w & 0x4000);
    }
    if (Take(b.vorEquipId, 0371, now)) DecodeEquip(b.vorEquipId);
    if (Take(b.locDev, 0173, now)) {
        // The scale is 400/4096, so a field of -2048 gives -200. The value keeps its sign, and dir
        // repeats it as a letter taken from the same bit 31.
        b.locDev.value = Round(BnrField(b.locDev.word, 12) * 0.09765625);
        b.locDev.dir = (b.locDev.word & 0x80000000u) ? 'L' : 'R';
        b.locDev.scale = 0.9677419f;
    }
    if (Take(b.gsDev, 0174, now)) {
        b.gsDev.value = Round(BnrField(b.gsDev.word, 12) * 0.1953125);
        b.gsDev.dir = (b.gsDev.word & 0x80000000u) ? 'U' : 'D';
        b.gsDev.scale = 0.8571429f;
    }
    if (Take(b.vorBearing, 0222, now)) b.vorBearing.value = AngleBnr(b.vorBearing.word, 12, 0.43945312);
    if (Take(b.vorCourse, 0100, now)) DecodeCourse(b.vorCourse);
}

void DecodeG1(ARINC_BLOCK& b, uint32_t now) {
    ARINC_LABEL* const words[] = {&b.gpsDiscrete, &b.gpsCourse, &b.desiredTrack, &b.wptBearing,
                                  &b.crossTrack,  &b.vertDev,   &b.latScale,     &b.vertScale};
    for (int32_t k = 0; k < 8; ++k) words[k]->word = Word(b, k);
    // Roll steering only in the longer message; otherwise it reads invalid.
    b.rollSteer.word = b.msgLen >= 36 ? Word(b, 8) : 0;

    ARINC_LABEL& d = b.gpsDiscrete;
    if (Take(d, 0261, now)) {
        const uint32_t w = d.word;
        d.discrete[0] = static_cast<uint8_t>((w >> 19) & 7);
        // Bits 22 to 26 are single flags and land in discrete[1] to discrete[5]; the three-bit
        // groups on either side of them go to the first and last element.
        for (int32_t i = 0; i < 5; ++i) d.discrete[1 + i] = static_cast<uint8_t>((w >> (22 + i)) & 1);
        d.discrete[6] = static_cast<uint8_t>((w >> 27) & 7);
    } else {
        std::memset(d.discrete, 0, sizeof d.discrete);  // a G1 without 0261 reads its discretes 0
    }
    if (Take(b.gpsCourse, 0100, now)) DecodeCourse(b.gpsCourse);
    if (Take(b.desiredTrack, 0114, now)) b.desiredTrack.value = AngleBnr(b.desiredTrack.word, 12, 0.43945312);
    if (Take(b.wptBearing, 0115, now)) b.wptBearing.value = AngleBnr(b.wptBearing.word, 12, 0.43945312);
    if (Take(b.crossTrack, 0116, now)) b.crossTrack.value = Round(BnrField(b.crossTrack.word, 15) * 0.390625);
    if (Take(b.vertDev, 0117, now)) {
        b.vertDev.value = BnrField(b.vertDev.word, 14);
        std::memset(b.vertDev.extra, 0, sizeof b.vertDev.extra);
    }
    if (Take(b.latScale, 0326, now)) b.latScale.value = Round(BnrField(b.latScale.word, 15) * 0.390625);
    if (Take(b.vertScale, 0327, now)) b.vertScale.value = Round(BnrField(b.vertScale.word, 15) * 0.0626);
    if (Take(b.rollSteer, 0121, now)) b.rollSteer.value = Round(BnrField(b.rollSteer.word, 14) * 1.0986328);
}

void DecodeG2(ARINC_BLOCK& b, uint32_t now) {
    ARINC_LABEL* const words[] = {&b.latitude,  &b.longitude, &b.magHeading, &b.groundSpeed,
                                  &b.trackTrue, &b.distToGo,  &b.timeToGo};
    for (int32_t k = 0; k < 7; ++k) words[k]->word = Word(b, k);
    constexpr double kDegrees = 0.00017166138;  // 180 / 2^20
    // The 20-bit field spans 180 degrees, so 262144 gives 45.0; negative fields give negative
    // degrees.
    if (Take(b.latitude, 0310, now)) b.latitude.degrees = static_cast<float>(BnrField(b.latitude.word, 20) * kDegrees);
    if (Take(b.longitude, 0311, now))
        b.longitude.degrees = static_cast<float>(BnrField(b.longitude.word, 20) * kDegrees);
    if (Take(b.magHeading, 0320, now)) b.magHeading.value = AngleBnr(b.magHeading.word, 15, 0.05493164);
    if (Take(b.groundSpeed, 0312, now)) b.groundSpeed.value = Round(BnrField(b.groundSpeed.word, 15) * 1.25);
    if (Take(b.trackTrue, 0313, now)) b.trackTrue.value = AngleBnr(b.trackTrue.word, 12, 0.43945312);
    if (Take(b.distToGo, 0251, now)) b.distToGo.value = Round(BnrField(b.distToGo.word, 15) * 1.25);
    if (Take(b.timeToGo, 0252, now)) b.timeToGo.value = BnrField(b.timeToGo.word, 9);
}

void DecodeMagVar(ARINC_LABEL& e) {
    // The negative scale turns the sign round: a field of -1024 becomes +450.
    int32_t v = Round(BnrField(e.word, 12) * -0.43945312);
    v = v < -1800 ? -1800 : v > 1800 ? 1800 : v;
    if (!e.filter.valid) {
        // The first reading seeds the filter and is taken at once. The offset of 1800 moves the
        // range -1800 to 1800 to 0 to 3600, so the filter sees no negative input; every later
        // comparison needs the same offset.
        LowPassInit(&e.filter, 8, 3, v + 1800);
        e.value = v;
        return;
    }
    const int32_t out = LowPassUpdate(&e.filter, v + 1800);
    // The filter is fed even when the reading is held back, otherwise it could never catch up with
    // a real change. With the filter at 1900, a v of 104 (1904) is taken, while 105 (1905) leaves
    // the old value standing.
    if (std::abs(v + 1800 - out) < 5) e.value = v;  // a jump waits until the filter follows
}

void DecodeG3(ARINC_BLOCK& b, uint32_t now) {
    ARINC_LABEL* const words[] = {&b.gpsDate, &b.utcTime, &b.gpsEquipId, &b.magVar};
    for (int32_t k = 0; k < 4; ++k) words[k]->word = Word(b, k);
    if (Take(b.gpsDate, 0260, now)) {
        const uint32_t w = b.gpsDate.word;
        b.gpsDate.year = static_cast<int32_t>(2000 + 10 * ((w >> 17) & 15) + ((w >> 13) & 15));
        // The month's tens digit is the single bit 25, so December is that bit set with a units
        // digit of 2.
        b.gpsDate.month = static_cast<int32_t>(((w >> 21) & 15) + ((w & (1u << 25)) ? 10 : 0));
        b.gpsDate.day = static_cast<int32_t>(10 * (w >> 30) + ((w >> 26) & 15));
    }
    if (Take(b.utcTime, 0125, now)) {
        const uint32_t w = b.utcTime.word;
        b.utcTime.hours = static_cast<int32_t>(10 * ((w >> 29) & 7) + ((w >> 25) & 15));
        b.utcTime.minutes = static_cast<int32_t>(10 * ((w >> 21) & 15) + ((w >> 17) & 15));
        // The last digit counts tenths of a minute, so seconds move in steps of 6: a digit of 5
        // gives 30.
        b.utcTime.seconds = static_cast<int32_t>(6 * ((w >> 13) & 15));
    }
    if (Take(b.gpsEquipId, 0371, now)) DecodeEquip(b.gpsEquipId);
    if (Take(b.magVar, 0147, now)) DecodeMagVar(b.magVar);
    // The adapter carries text after the four words; it lands on the version.
    std::memcpy(b.version, b.data + 16, 4);
    b.version[4] = '\0';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Reads the n bits just below sign bit 31 as a two's complement number. For n = 12, the word
// 0xFFF80000 has field 4095, and the set sign bit takes off 4096, giving -1. The limits on n keep
// the shift between 1 and 30 and the result within 32 bits; any other n gives 0.
int32_t BnrField(uint32_t word, int32_t n) {
    if (n < 1 || n > 30) return 0;
    const int64_t mask = (int64_t{1} << n) - 1;
    int64_t v = static_cast<int64_t>(word >> (31 - n)) & mask;
    if (word & 0x80000000u) v -= int64_t{1} << n;
    return static_cast<int32_t>(v);
}

void DecodeArincMsg(ARINC_BLOCK* block) {
    if (block == nullptr) return;
    ARINC_BLOCK& b = *block;
    const uint32_t now = GetNowTicks();
    switch (b.msgType) {
        case 'A':
            if (b.msgNum != 0) return;
            std::memcpy(b.version, b.data, 5);
            b.version[5] = '\0';
            // The number is built from the second and fourth characters: '2' and '5' there give
            // 25. Without digits in both places the text is still stored, but versionNum keeps its
            // earlier value and nothing is logged.
            if (IsDigit(b.version[1]) && IsDigit(b.version[3])) {
                b.versionNum = (b.version[1] - '0') * 10 + (b.version[3] - '0');
                if (!g_versionLogged) {
                    g_versionLogged = true;
                    SysLog("INFO: ARINC Version: %s\n", b.version);
                }
            }
            return;
        case 'V':
            if (b.msgNum == 1) DecodeV1(b, now);
            return;
        case 'G':
            if (b.msgNum < 1 || b.msgNum > 4) return;
            // Any of the four G messages refreshes the GPS flag and tick, even when none of its
            // labels match. They show that the source is sending, while each entry's own valid
            // flag tells whether its value can be used.
            b.gpsValid = 1;
            b.gpsTick = now;
            if (b.msgNum == 1) DecodeG1(b, now);
            else if (b.msgNum == 2) DecodeG2(b, now);
            else if (b.msgNum == 3) DecodeG3(b, now);
            else b.wptPosition.ssm = 1;
            return;
        default: return;
    }
}

void ParseArincMsg(uint8_t* msg, int32_t length, int32_t port) {
    // A port that feeds none of the three sources gets block 4, so its frames do not overwrite a
    // selected source's values.
    int32_t slot = 4;
    for (int32_t n = 0; n < 3; ++n)
        if (G_Nav.srcPort[n] == port) {
            slot = n;
            break;
        }
    ARINC_BLOCK& b = G_Arinc[slot];
    // The frame fields are cleared before any check, so a rejected frame leaves rxOk at 0 instead
    // of the previous frame's success. Values decoded earlier stay.
    b.rxOk = 0;
    b.msgType = '0';
    b.msgNum = 0;
    b.msgLen = 0;
    b.data[0] = 0;
    b.rxSum = 0;
    if (msg == nullptr || length < kArincFrameOverhead) return;

    const char type = static_cast<char>(msg[2]);
    if (type != 'A' && type != 'V' && type != 'G') {
        // Line noise would log this on every frame: once a second at most.
        const uint32_t now = GetNowTicks();
        // The flag lets the first message through whatever the tick is. The unsigned subtraction
        // stays right when the tick counter wraps.
        if (!g_unknownLogged || now - g_unknownTick >= kLogInterval) {
            g_unknownLogged = true;
            g_unknownTick = now;
            SysLog("ARINC UKNOWN MSG %c%c%c @%s\n", msg[0], msg[1], msg[2], GetTimeString(4));
        }
        return;
    }
    const int32_t n = msg[4];
    // A count the data area cannot hold, or one the message length does not
    // bear out, would decode whatever follows: dropped.
    if (n > kArincDataMax || length != n + kArincFrameOverhead) return;
    b.msgType = type;
    // A character below '0' wraps to a large number ('/' gives 255), which matches no message in
    // DecodeArincMsg.
    b.msgNum = static_cast<uint8_t>(msg[3] - '0');
    b.msgLen = n;
    uint8_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        b.data[i] = msg[5 + i];
        // The checksum is the sum of the data bytes modulo 256, so 200 and 100 give 44. The type,
        // number and count bytes are not part of it.
        sum = static_cast<uint8_t>(sum + msg[5 + i]);
    }
    b.data[n] = 0;
    b.rxSum = msg[5 + n];
    if (sum != b.rxSum) {
        ++g_crcErrors;
        if (g_crcErrors <= kCrcLogMax)
            SysLog("ARINC CRC: %c%d, Sz:%d Exp:%d @%s\n", type, static_cast<int>(b.msgNum), static_cast<int>(length),
                   static_cast<int>(n + kArincFrameOverhead), GetTimeString(4));
        // Holding the counter one above the limit keeps the log silent after five errors without
        // the count ever overflowing.
        if (g_crcErrors > kCrcLogMax) g_crcErrors = kCrcLogMax + 1;
        return;
    }
    b.adapterSeen = 1;
    b.rxOk = 1;
    b.rxTick = GetNowTicks();
    // Decoding comes after the checksum test, since the decoders trust msgLen and data as they
    // stand in the block.
    DecodeArincMsg(&b);
    // Set for every frame that passes the checks, including one whose number DecodeArincMsg
    // ignores, such as V2. The range test keeps a port number outside the table from indexing it.
    if (port >= 0 && port < kSerialPortCount) G_Serial[port].msgParsed = 1;
}

void ResetArincState() {
    // Zeroing the blocks also clears the variation filter's valid flag, so the next variation
    // reading seeds it afresh instead of being held against old data.
    std::memset(G_Arinc, 0, sizeof G_Arinc);
    G_arincRollSteerWord = G_arincVdevWord = G_arincVertCmdWord = 0;
    g_crcErrors = 0;
    g_versionLogged = false;
    g_unknownLogged = false;
    g_unknownTick = 0;
    ResetArincSourceState();
}
