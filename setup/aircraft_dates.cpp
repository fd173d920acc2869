// Date texts of the maintenance items: normalising what the file holds, and
// comparing and advancing MM/DD/YYYY dates against today's date.
#include "setup/aircraft_data.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/clock.h"

namespace {

// A decimal number as the C library reads one (leading blanks, a sign); false
// when there is none or it does not fit an int.
bool ReadNumber(const char*& p, int32_t* value) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    int64_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p++ - '0');
        if (v > static_cast<int64_t>(INT_MAX) + 1) return false;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool ReadSeparators(const char*& p) {
    const char* start = p;
    while (*p == '/' || *p == '-' || *p == '.') ++p;
    return p != start;
}

bool TwoDigits(const char* p) {
    return std::isdigit(static_cast<unsigned char>(p[0])) && std::isdigit(static_cast<unsigned char>(p[1]));
}

// Month, day and year of an MM/DD/YYYY text; false for any other text, which
// is then shown as stored and never falls due.
bool ReadFixedDate(const char* text, int* month, int* day, int* year) {
    if (std::strlen(text) < 10) return false;
    if (!TwoDigits(text) || !TwoDigits(text + 3) || !TwoDigits(text + 6) || !TwoDigits(text + 8)) return false;
    *month = (text[0] - '0') * 10 + (text[1] - '0');
    *day = (text[3] - '0') * 10 + (text[4] - '0');
    *year = (text[6] - '0') * 1000 + (text[7] - '0') * 100 + (text[8] - '0') * 10 + (text[9] - '0');
    return true;
}

}  // namespace

void NormaliseDate(char* text) {
    const char* p = text;
    int32_t month = 0, day = 0, year = 0;
    if (!ReadNumber(p, &month) || !ReadSeparators(p) || !ReadNumber(p, &day) || !ReadSeparators(p) ||
        !ReadNumber(p, &year))
        return;
    char out[12];
    std::snprintf(out, sizeof out, "%02d/%02d/%4d", month, day, year);
    std::memcpy(text, out, std::strlen(out) + 1);
}

int32_t CompareDateToToday(const char* text) {
    int month = 0, day = 0, year = 0;
    if (!ReadFixedDate(text, &month, &day, &year)) return 1;
    const int date = year * 10000 + month * 100 + day;
    const int today = G_dateTime.year * 10000 + G_dateTime.month * 100 + G_dateTime.day;
    return date < today ? -1 : 1;
}

int32_t AddDaysToDate(char* text, int32_t days) {
    int month = 0, day = 0, year = 0;
    if (!ReadFixedDate(text, &month, &day, &year)) return -1;
    const int64_t mday = static_cast<int64_t>(day) + days;
    if (mday > INT_MAX || mday < INT_MIN) return -1;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = static_cast<int>(mday);
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return -1;
    std::tm out{};
    if (localtime_r(&t, &out) == nullptr) return -1;
    const int64_t outYear = static_cast<int64_t>(out.tm_year) + 1900;
    if (outYear < 0 || outYear > 9999) return -1;
    // (localtime_r's fields are in range; said so for the format check.)
    const int outMonth = std::clamp(out.tm_mon + 1, 1, 12), outDay = std::clamp(out.tm_mday, 1, 31);
    std::snprintf(text, 11, "%02d/%02d/%04d", outMonth, outDay, static_cast<int>(outYear));
    return 0;
}
