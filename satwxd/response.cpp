// The receiver's answers: status, channel records, data packets, relayed
// data, the receiver clock and error reports; and the service activation.
#include <cstring>
#include <ctime>

#include "satwxd/xmdata.h"
#include "satwxd/xmlink.h"

// Turns frames from the receiver into server state. XM_HandleResponse checks the 5A A5 mark,
// switches on byte 4 and lets small handlers copy fields into G_xmStatus, G_xmResp, G_xmLink and
// G_xm, or pass payloads on to the broadcast and the reassembly. Its result is 0 except for a
// power-up hardware error or an error report, which give -1. XM_Activate works from the other
// side: it sends requests in rounds and reads the selection that the select answers left behind.
XM_RESPONSE_STATE G_xmResp;
XM_STATUS G_xmStatus;

namespace {

// The answer holds at least need bytes; a shorter one is counted and ignored.
bool Has(int length, int need) {
    if (length >= need) return true;
    ++G_xmResp.shortAnswers;
    return false;
}

// Reads up to byte 30, so the caller must have proved 31 bytes. The log uses its own terminated
// copy because nothing guarantees a terminator after the eight id bytes in the frame.
void PowerUpConfirmed(const uint8_t* f) {
    G_xmStatus.poweredUp = 1;
    memcpy(G_xmStatus.radioId, f + 23, sizeof G_xmStatus.radioId);
    char id[9];
    memcpy(id, f + 23, 8);
    id[8] = '\0';
    XM_Log("INFO: Power up confirmed, Radio Id:%s\n", id);
    G_xmStatus.powerUpByte = f[13];
}

int PowerUp(const uint8_t* f, int length) {
    if (!Has(length, 7)) return 0;
    if (f[5] == 3 && f[6] == 20) {
        XM_Log("ERROR - Powerup detects hardware err. Power cycle required.\n");
        XM_Log("        If this persists, XM hardware will need to be serviced.\n");
        return -1;
    }
    const bool confirmed = f[5] == 1 || (f[5] == 3 && f[6] == 9);
    // A confirmation is read up to the id's last byte, 23 + 7 = 30, hence 31 bytes; the other
    // answers only up to byte 13, hence 14.
    if (!Has(length, confirmed ? 31 : 14)) return 0;
    if (confirmed) {
        PowerUpConfirmed(f);
        if (f[5] == 3) {
            G_xmStatus.dataActive = 0;
            XM_Log("INFO: Activation Required\n");
        }
        return 0;
    }
    // An unconfirmed answer leaves poweredUp as it was; BringUp tests that field later.
    XM_Log("INFO: Powerup sts:%d det:%d \n", f[5], f[6]);
    G_xmStatus.powerUpByte = f[13];
    return 0;
}

void ServiceAnswer(const uint8_t* f, int length) {
    if (!Has(length, 6)) return;
    if (f[5] == XM_SUB_MONITOR) {
        if (!Has(length, 9) || f[6] != 1) return;
        XM_Log("INFO: Content Monitor Confirm for appID: %d\n", f[8]);
        // Services 230 to 244 map to bits 0 to 14, so the shift stays within the 16-bit mask: 231
        // gives 1 << 1 = 2. Service 10 is logged but sets no bit. Bits are only added here, so
        // confirmations in any order build up the mask that MonitorServices reads.
        if (f[8] >= 230 && f[8] <= 244)
            G_xmStatus.serviceMask = static_cast<uint16_t>(G_xmStatus.serviceMask | 1u << (f[8] - 230));
    } else if (f[5] == XM_SUB_FIRMWARE) {
        // The text ends at its terminator, at 47 characters or at the frame's end.
        char* out = G_xmStatus.firmware;
        int n = 0;
        while (n < 47 && 6 + n < length && f[6 + n] != '\0') {
            out[n] = static_cast<char>(f[6 + n]);
            ++n;
        }
        // Zeroing the rest supplies the terminator and removes the tail of a longer earlier
        // version.
        memset(out + n, 0, sizeof G_xmStatus.firmware - static_cast<size_t>(n));
        XM_Log("INFO: Firmware confirm Version: %s.\n", out);
    }
}

void Relay(const uint8_t* f, int length) {
    if (!Has(length, 8) || f[5] != 9 || f[6] != 0 || f[7] != 0 || length <= 4) return;
    // Eight leading and two trailing bytes are not relayed: a 50-byte frame gives 40 bytes, from
    // byte 8 to byte 47. Lengths 8 and 9 pass the test above, give -2 and -1 and are dropped
    // below; length 10 gives an empty broadcast.
    const int count = length - 10;
    if (count < 0 || count > kXmMaxPayload) {
        if (G_xmResp.relayDropped++ < 5)
            XM_Log("WARNING: relayed data of %d bytes not sent (%u so far)\n", count, G_xmResp.relayDropped);
        return;
    }
    XM_Broadcast(XM_ITEM_RELAY, f + 8, count);
}

void ReceiverTime(const uint8_t* f, int length) {
    if (!Has(length, 12)) return;
    tm t{};
    // Century and year arrive in separate bytes: 20 and 24 give 2024 - 1900 = 124, as tm_year
    // counts from 1900. The masks drop the upper bits of each byte; fields still out of range are
    // normalised by timegm, not rejected.
    t.tm_year = (f[5] & 0x3F) * 100 + (f[6] & 0x3F) - 1900;
    t.tm_mon = (f[7] & 0x0F) - 1;
    t.tm_mday = f[8] & 0x1F;
    t.tm_hour = f[9] & 0x1F;
    t.tm_min = f[10] & 0x3F;
    t.tm_sec = f[11] & 0x3F;
    // The unit keeps UTC: the calendar counts as UTC wherever this runs.
    const time_t seconds = timegm(&t);
    G_xm.rxTime.tv_sec = seconds;
    G_xm.rxTime.tv_usec = 0;
    XM_Now(&G_xm.rxTimeLocal);
}

void DataPacket(const uint8_t* f, int length) {
    if (!Has(length, 12) || f[5] != 0xD0) return;
    // The count is big-endian: bytes 01 02 give 258, and with the 16 bytes ahead of the payload
    // the frame must hold 274. Has covered only the count itself, so the payload needs the test
    // below.
    const int count = f[10] << 8 | f[11];
    if (16 + count > length) {
        if (G_xmResp.dataDropped++ < 10)
            XM_Log("WARNING: data packet of %d bytes in a frame of %d dropped\n", count, length);
        return;
    }
    XM_CbmReassemble(f + 16, count);
}

}  // namespace

// Works on the last select answer, where s[0] is frame byte 5, so the channel is frame byte 7 and
// only values 0 to 255 can match. subChannel widens the test: s[1] of 1 or 3 then counts as well.
bool XM_SelectionIs(int channel, bool subChannel) {
    const uint8_t* s = G_xmLink.selection;
    if (s[2] != channel) return false;
    if (s[0] == 1 || s[1] == 11) return true;
    return subChannel && (s[1] == 1 || s[1] == 3);
}

int XM_HandleResponse(const uint8_t* f, int length) {
    if (length < 5 || f[0] != 0x5A || f[1] != 0xA5) {
        if (G_xmResp.unknownPackets++ < 5) XM_Log("WARNING: Unknown Packet Recvd len %d\n", length);
        return 0;
    }
    switch (f[4]) {
        case XM_ANS_POWER_UP:
            return PowerUp(f, length);
        case XM_ANS_POWER_DOWN:
            if (Has(length, 8) && f[5] == 1) {
                G_xmStatus.poweredUp = f[7];
                XM_Log("INFO: Power down confirmed\n");
            }
            return 0;
        case XM_ANS_SELECT:
            if (!Has(length, 10)) return 0;
            // selection may be at most five bytes long, since the length test proves only bytes 5
            // to 9.
            memcpy(G_xmLink.selection, f + 5, sizeof G_xmLink.selection);
            if (f[6] == 1 && G_xmStatus.powerUpByte == 0 && !G_xmResp.incompleteShutdownLogged) {
                G_xmResp.incompleteShutdownLogged = 1;
                XM_Log("WARNING - Incomplete shutdown detected.\n");
            }
            return 0;
        case XM_ANS_CHANNEL_INFO:
            if (Has(length, 6) && f[5] == 1) XM_StoreChannelInfo(f, length);
            return 0;
        case XM_ANS_SIGNAL:
            if (Has(length, 9) && f[5] == 1) {
                G_xmStatus.signal = f[7];
                G_xmStatus.antenna = f[8];
            }
            return 0;
        case XM_ANS_SERVICE:
            ServiceAnswer(f, length);
            return 0;
        case XM_ANS_RELAY:
            Relay(f, length);
            return 0;
        case XM_ANS_TIME:
            ReceiverTime(f, length);
            return 0;
        case XM_ANS_ACTIVATED:
            XM_Log("INFO: Activation indicator received\n");
            return 0;
        case XM_ANS_DEACTIVATED:
            XM_Log("INFO: Deactivation indicator received\n");
            G_xmStatus.dataActive = 0;
            return 0;
        case XM_ANS_DATA:
            DataPacket(f, length);
            return 0;
        case XM_ANS_ERROR:
            return XM_ReportError(f, length);
        default:
            return 0;
    }
}

// Missing class or code bytes read as 0. The class only selects the message: the result is -1 for
// every report, including classes without a message, such as 6.
int XM_ReportError(const uint8_t* f, int length) {
    const int cls = length > 5 ? f[5] : 0;
    const int code = length > 6 ? f[6] : 0;
    switch (cls) {
        case 1:
            if (code == 0)
                XM_Log("ERROR - No antenna connected to receiver. Please check hardware\n");
            else if (code == 3)
                XM_Log("WARNING - Tuner cannot lock to a frequency. Retrying.\n");
            else
                XM_Log("ERROR - UNKNOWN TUNER ERROR %d\n", code);
            break;
        case 2:
            switch (code) {
                case 4: XM_Log("WARNING - DSP is not responding. Soft-cycling receiver.\n"); break;
                case 5: XM_Log("WARNING - DSP incorrect response received. Soft-cycling receiver.\n"); break;
                case 6: XM_Log("WARNING - DSP Command Overrun. Soft-cycling receiver.\n"); break;
                case 7: XM_Log("WARNING - DSP Buffer overrun. Soft-cycling receiver.\n"); break;
                case 17: XM_Log("WARNING - DSP Fast Extract Error. Soft-cycling receiver.\n"); break;
                case 18: XM_Log("WARNING - DSP BIC Label Error. Soft-cycling receiver.\n"); break;
                case 21: XM_Log("WARNING - DSP could not read registers. Soft-cycling receiver.\n"); break;
                default: XM_Log("WARNING - UNKNOWN DSP ERROR %d. Attempting to recover.\n", code);
            }
            break;
        case 3:
            if (code == 8)
                XM_Log("WARNING - CDEC is not responding. Soft-cycling receiver.\n");
            else
                XM_Log("WARNING - UNKNOWN CDEC ERROR %d. Soft-cycling receiver.\n", code);
            break;
        case 4:
            if (code == 10)
                XM_Log("WARNING - NVM of CAP is corrupt. Soft-cycling receiver.\n");
            else if (code == 11)
                XM_Log("WARNING - CAP I/O Error. Soft-cycling receiver.\n");
            else
                XM_Log("WARNING - UNKNOWN CAP ERROR %d. Soft-Cycling receiver.\n", code);
            break;
        case 5:
            if (code == 12)
                XM_Log("WARNING - I2C Command Buffer overrun. Soft Cycling receiver.\n");
            else
                XM_Log("WARNING - UNKNOWN XMSTACK ERROR %d. Soft Cycling receiver.\n", code);
            break;
        case 7:
            XM_Log("ERROR UNKNOWN MMI ERROR %d\n", code);
            break;
        default:
            break;
    }
    return -1;
}

// Each round selects channel 1, then 240, and once 240 is confirmed tries the sub-channels.
// Success needs a sub-channel still selected more than kXmActivationAvailable after the last empty
// round; a failed request or the overall timeout gives -1. A soft cycle ends a successful run.
int XM_Activate() {
    const double start = XM_Seconds();
    XM_Log("INFO: Entering Activation mode\n");
    G_xmResp.dataSelected = 0;
    G_xmResp.subChannelMask = 0;
    G_xmStatus.dataActive = 0;
    // Last time without a selected sub-channel: a round with an empty mask moves it forward and so
    // restarts the wait.
    double available = start;
    static const int kSubChannels[] = {230, 231, 232, 234, 235, 236, 237, 238};
    for (;;) {
        XM_DataChannelReq(1, 0, 1);
        if (XM_SelectChannel(2, 1, 0, 0, 1, 1) != 0) {
            XM_Log("ERROR: Selecting Channel 1 AUDIO\n");
            return -1;
        }
        if (XM_Housekeeping() != 0) {
            XM_Log("ERROR: Signal Quality\n");
            return -1;
        }
        XM_DataChannelReq(240, 1, 1);
        if (XM_SelectChannel(1, 240, 1, 0, 2, 1) != 0) {
            XM_Log("ERROR: Selecting Channel 240 DATA\n");
            return -1;
        }
        bool finished = false;
        if (!XM_SelectionIs(240, false)) {
            G_xmResp.dataSelected = 0;
        } else {
            if (!G_xmResp.dataSelected) XM_Log("INFO: Channel 240 selected\n");
            G_xmResp.dataSelected = 1;
            uint32_t mask = 0;
            for (int n : kSubChannels) {
                XM_DataChannelReq(n, 0, 1);
                if (XM_SelectChannel(1, n, 0, 0, 1, 1) != 0) {
                    XM_Log("ERROR: Selecting Channel %d\n", n);
                    return -1;
                }
                if (XM_SelectionIs(n, true)) {
                    mask |= 1u << (n - 230);
                    // Compares with the mask of the round before, so that a sub-channel is logged
                    // when it appears and not in each round. This is why the new mask is stored
                    // only after the loop.
                    if (!(G_xmResp.subChannelMask & 1u << (n - 230))) XM_Log("INFO: Sub-channel %d selected\n", n);
                }
            }
            G_xmResp.subChannelMask = mask;
            if (mask != 0) {
                if (XM_Seconds() - available > kXmActivationAvailable) {
                    G_xmStatus.dataActive = 1;
                    XM_Log("INFO: Activation Complete\n");
                    finished = true;
                }
            } else {
                available = XM_Seconds();
            }
        }
        // Checked only at the end of a round, so a run can exceed the limit by part of a round; a
        // round that completes the activation skips it.
        if (!finished && XM_Seconds() - start > kXmActivationTimeout) {
            XM_Log("ERROR: Timeout, 2 min sec\n");
            finished = true;
        }
        if (finished) break;
    }
    if (!G_xmStatus.dataActive) return -1;
    if (SoftCycle(1) != 0) {
        XM_Log("ERROR: SoftCycle\n");
        return -1;
    }
    return 0;
}
