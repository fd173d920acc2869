// The serial autopilot link (device kind 31): the status sentences read into
// G_Autopilot, the engage and disengage requests, the link watchdog, the
// engage and disengage sounds, and the link state shared with the other
// displays. The sentences themselves are in trutrak_protocol.h.
#include <cstdio>
#include <cstring>

#include "autopilot/ap_control.h"
#include "autopilot/trutrak_protocol.h"
#include "core/clock.h"
#include "core/log_sites.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/sounds.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "netevent/netevent.h"

namespace {

constexpr int32_t kNoPort = 5;
constexpr uint32_t kSoundGap = 0x8000;      // 1 s between two engage/disengage sounds
constexpr uint32_t kLinkTimeout = 0x50000;  // 10 s without a status sentence
constexpr uint32_t kEventGap = 0x8000;      // the status events at least every second or two
constexpr uint32_t kErrLineGap = 0x8000;    // checksum and field errors: one line a second

struct LinkState {
    int32_t rescan = 1;          // look for the autopilot port at the next TruTrakFindPort
    bool soundPlayed = false;
    uint32_t soundTick = 0;      // the last engage or disengage sound
    int32_t announced = 0;       // the engaged state last announced by a sound
    bool errLogged = false;
    uint32_t errTick = 0;
    uint32_t crcFailures = 0;
};
LinkState g_link;

// Sound 19 or 20, unless one of them played less than a second ago.
void PlayLinkSound(int32_t id) {
    const uint32_t now = GetNowTicks();
    if (g_link.soundPlayed && now - g_link.soundTick < kSoundGap) return;
    g_link.soundPlayed = true;
    g_link.soundTick = now;
    PlaySound(id);
}

// A corrupted line can repeat several times a second: its log line at most once a second.
bool ErrLineAllowed() {
    const uint32_t now = GetNowTicks();
    if (g_link.errLogged && now - g_link.errTick < kErrLineGap) return false;
    g_link.errLogged = true;
    g_link.errTick = now;
    return true;
}

}  // namespace

void TruTrakRequestRescan() { g_link.rescan = 1; }

void ResetTruTrakLinkState() { g_link = LinkState{}; }

int TruTrakFindPort() {
    AUTOPILOT& ap = G_Autopilot;
    if (g_link.rescan) {
        g_link.rescan = 0;
        ap.apPort = kNoPort;
        for (int32_t p = 0; p < kSerialUartCount; ++p) {
            if (G_Serial[p].func == kSerialKindQxPilot) {
                ap.apPort = p;
                break;
            }
        }
    }
    return ap.apPort >= 0 && ap.apPort < kSerialUartCount ? 1 : 0;
}

void ParseTruTrakMsg(uint8_t* msg, int32_t length, int32_t port) {
    const char* s = reinterpret_cast<const char*>(msg);
    if (s == nullptr || length < 1 || s[0] != '$') {
        if (LogSiteDue(kLogSiteTruTrakStart)) SysLog("INFO: TRUTRAK BOM error.\n");
        return;
    }
    trutrak::Fields f;
    trutrak::Split(s, static_cast<size_t>(length), &f);
    // Seven fields of 19 characters are the most a status sentence holds; a
    // longer field is a corrupted line, not one to read in part.
    if (f.tooLong) {
        if (ErrLineAllowed())
            SysLog("MSG_ERR(port%d): TRUTRAK field over 19 characters @%s\n", static_cast<int>(port), GetTimeString(4));
        return;
    }
    if (std::strcmp(f.text[0], "PTFSA") != 0) {
        if (LogSiteDue(kLogSiteTruTrakUnknown)) SysLog("INFO: TRUTRAK Unknown NEMA msg recieved: %s\n", f.text[0]);
        return;
    }
    // A corrupted status would flip the engaged state, sound and reach the
    // other displays: only sentences with a good checksum count.
    if (trutrak::CheckSentence(s, static_cast<size_t>(length)) != trutrak::ChecksumState::kGood) {
        ++g_link.crcFailures;
        if (ErrLineAllowed())
            SysLog("MSG_ERR(port%d):%u TRUTRAK PTFSA CRC @%s\n", static_cast<int>(port),
                   static_cast<unsigned>(g_link.crcFailures), GetTimeString(4));
        return;
    }
    ParsePtfsa(&f.text[1], f.count);
}

void ParsePtfsa(const char (*fields)[20], int32_t count) {
    if (count != trutrak::kStatusFieldCount) {
        if (LogSiteDue(kLogSiteTruTrakFields)) SysLog("INFO: PTFSA message recieved with incorrect number of fields.\n");
        return;
    }
    AUTOPILOT& ap = G_Autopilot;
    const char* mode = fields[0];
    if (mode[0] >= '0' && mode[0] <= '2' && mode[1] == '\0')
        ap.apEngaged = mode[0] - '0';
    else if (LogSiteDue(kLogSiteTruTrakMode))
        SysLog("INFO: PTFSA Invalid Mode.\n");
    if (ap.apEngaged != g_link.announced) {
        PlayLinkSound(ap.apEngaged != 0 ? kSoundApEngage : kSoundApDisengage);
        g_link.announced = ap.apEngaged;
    }
    const char* trim = fields[1];
    if (std::strncmp(trim, "UP", 2) == 0)
        ap.apTrim = 1;
    else if (std::strncmp(trim, "DN", 2) == 0)
        ap.apTrim = -1;
    else
        ap.apTrim = 0;
    ap.apLinkAlive = 1;
    ap.apMsgTick = GetNowTicks();
    ap.apDataFlag = 1;
    NetSendEvent(NET_EV_AP_ENGAGE, 0);
    NetSendEvent(NET_EV_AP_TRIM, 0);
}

void TruTrakRequestEngage(int32_t state) {
    AUTOPILOT& ap = G_Autopilot;
    const bool local = TruTrakFindPort() != 0;
    if (state != ap.apEngaged) {
        SysLog("INFO: User Req Autopilot %s\n", state != 0 ? "ENGAGE" : "DISENGAGE");
        if (local) {
            // Whichever engaged value is asked for, the autopilot is told '1'.
            char body[16];
            std::snprintf(body, sizeof body, "PTFSB,%c", state != 0 ? '1' : '0');
            char sentence[32];
            const int n = trutrak::Build(sentence, sizeof sentence, body);
            for (int32_t p = 0; p < kSerialUartCount; ++p)
                if (G_Serial[p].func == kSerialKindQxPilot)
                    SerialWrite(p, reinterpret_cast<const uint8_t*>(sentence), n);
        } else {
            SendEvent(NET_EV_AP_ENGAGE, state, 0);
            ap.apEventTick = GetNowTicks();
        }
    }
    // The GPS-instrument and simulation modes: the engage key works without
    // an autopilot answering.
    if (G_NVRam.systemMode > 2 && !((local && ap.apDataFlag) || state == ap.apEngaged)) {
        PlayLinkSound(state == 0 ? kSoundApDisengage : kSoundApEngage);
        // A state from the link outside 0..2 still engages, and as a state
        // the key can disengage again.
        ap.apEngaged = state >= 0 && state <= 2 ? state : 1;
        NetSendEvent(NET_EV_AP_ENGAGE, 0);
    }
}

void TruTrakWatchdog() {
    AUTOPILOT& ap = G_Autopilot;
    const uint32_t now = GetNowTicks();
    if (TruTrakFindPort() && G_NVRam.systemMode == SYSMODE_NORMAL && now - ap.apMsgTick > kLinkTimeout) {
        ap.apMsgTick = now;
        if (ap.apLinkAlive) {
            ap.apLinkAlive = 0;
            ap.apDataFlag = 0;
            PlayLinkSound(kSoundApDisengage);
            SysLog("WARNING: Autopilot Serial Disconnect Detected @%s\n", GetTimeString(4));
            NetSendEvent(NET_EV_AP_ENGAGE, 0);
            NetSendEvent(NET_EV_AP_TRIM, 0);
        }
    }
    if (GetNowTicks() - ap.apEventTick > kEventGap) {
        NetSendEvent(NET_EV_AP_ENGAGE, 0);
        NetSendEvent(NET_EV_AP_TRIM, 0);
        NetSendEvent(NET_EV_AP_LINK, 0);
    }
}
