// FIS-B graphics: the "tfr" product's handler and store, and the time state
// that chooses whether and in which colour a record is drawn.
#include "weather/fisb_graphics.h"

#include <cstring>
#include <ctime>

#include "grl2/palette.h"
#include "weather/wxhandlers.h"
#include "weather/wxstate.h"

FISB_GRAPHICS G_fisbGraphics;

void FISB_GraphicsHandler(const uint8_t* stamp, const uint8_t* data, int32_t length) {
    std::memset(G_fisbGraphics.records, 0, sizeof G_fisbGraphics.records);
    if (data == nullptr || length <= 8) return;
    std::memcpy(&G_fisbGraphics.count, data, 4);
    const uint32_t bytes = static_cast<uint32_t>(length) - 4;
    if (bytes <= sizeof G_fisbGraphics.records) std::memcpy(G_fisbGraphics.records, data + 4, bytes);
    WX_TFR_BLOCK& tfr = G_Wx.tfr;
    tfr.valid = 1;
    if (stamp != nullptr) {
        std::memcpy(&tfr.stamp.sec, stamp, 4);
        std::memcpy(&tfr.stamp.usec, stamp + 4, 4);
        tfr.productTime = WX_PRODUCT_TIME{tfr.stamp.sec, 0};
    }
}

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kYear = 365 * kDay;
constexpr int64_t kMargin = 300;  // 5 minutes either side of the window
constexpr uint8_t kNone = 255;

// The UTC time of a record's start or stop bytes (month, day, hour, minute)
// on the date of `now`, by the record's time format; `fallback` for other
// formats and where the conversion gives 0. Out-of-range fields (month 0 or
// 13, hour 30) roll over into the neighbouring units.
int64_t LimitTime(const FISB_GRAPHIC& r, const uint8_t* bytes, int64_t now, int64_t fallback) {
    const time_t t = static_cast<time_t>(now);
    struct tm tm {};
    gmtime_r(&t, &tm);
    switch (r.timeFormat) {
        case 1:
            tm.tm_year = (tm.tm_year + 1900) / 10 * 10 + r.yearDigit - 1900;
            if (bytes[0] != kNone) tm.tm_mon = bytes[0] - 1;
            if (bytes[1] != kNone) tm.tm_mday = bytes[1];
            break;
        case 2:
            if (bytes[1] != kNone) tm.tm_mday = bytes[1];
            break;
        case 3:
            break;
        default:
            return fallback;
    }
    tm.tm_hour = bytes[2];
    tm.tm_min = bytes[3];
    tm.tm_sec = 0;
    const int64_t v = static_cast<int64_t>(timegm(&tm));
    return v == 0 ? fallback : v;
}

bool AllBytes(const FISB_GRAPHIC& r, uint8_t value) {
    for (int i = 0; i < 4; ++i)
        if (r.start[i] != value || r.stop[i] != value) return false;
    return true;
}

}  // namespace

int FISB_GraphicTimeState(const FISB_GRAPHIC* record) {
    if (record == nullptr) return 3;
    const FISB_GRAPHIC& r = *record;
    if (AllBytes(r, 0xFF)) return 2;
    if (AllBytes(r, 0)) return 3;
    const int64_t now = G_Wx.Time.sec;
    const bool hasStart = r.timeOption == 1 || r.timeOption == 3;
    const bool hasStop = r.timeOption == 2 || r.timeOption == 3;
    int64_t start = hasStart ? LimitTime(r, r.start, now, now - kYear) : now - kYear;
    int64_t stop = hasStop ? LimitTime(r, r.stop, now, now + kYear) : now + kYear;
    if (start > stop) {  // the window crosses midnight
        if (start > now && stop > now) start -= kDay;
        else stop += kDay;
    }
    if (now < start - kDay || now >= stop + kMargin) return 0;
    if (now < start - kMargin) return 1;
    return 2;
}

int FISB_TimeStateColor(int state) {
    switch (state) {
        case 1: return kColorYellow;
        case 2: return kColorRed;
        case 3: return kColorOrange;
        default: return 0;
    }
}
