// Date texts of the maintenance items.
#include <gtest/gtest.h>

#include <cstring>

#include "core/clock.h"
#include "setup/aircraft_data.h"

namespace {

// Pins down the three date helpers of the maintenance items through fixed texts. NormaliseDate
// rewrites a buffer in place, while CompareDateToToday and AddDaysToDate read the MM/DD/YYYY form
// it produces. The comparison takes today from G_dateTime, so the second test sets that global
// first. Text that is no such date passes through unchanged.
TEST(AircraftDates, NormaliseRewritesThreeNumbersAndLeavesOtherTexts) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"3.7.2016", "03/07/2016"},
        {"1-5-2015", "01/05/2015"},
        {"12//31..2019", "12/31/2019"},
        {"March 7 2016", "March 7 2016"},
        {"7 Mar 2016", "7 Mar 2016"},
        {"3/7", "3/7"},
        {"", ""},
        {"99999999999/1/2016", "99999999999/1/2016"},  // does not fit a number: kept
        {"2147483647/2147483647/2147483647", "2147483647/"},  // at most 11 characters
    };
    for (const auto& c : cases) {
        char text[96] = {};
        std::strncpy(text, c.in, sizeof text - 1);
        NormaliseDate(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

TEST(AircraftDates, CompareAndAddKeepToTheirFieldAndNeverOverflow) {
    G_dateTime.year = 2016;
    G_dateTime.month = 3;
    G_dateTime.day = 1;
    EXPECT_EQ(CompareDateToToday("02/29/2016"), -1);
    EXPECT_EQ(CompareDateToToday("03/01/2016"), 1);  // today is not yet due
    EXPECT_EQ(CompareDateToToday("01/01/2017"), 1);
    EXPECT_EQ(CompareDateToToday("Mar 1 2015"), 1);  // not a fixed date: never due
    EXPECT_EQ(CompareDateToToday("01/01"), 1);

    char text[32] = "01/31/2016";
    // 2016 is a leap year: 29 days lead from January 31 to February 29, and the 30th to March 1.
    // The step of -1 then goes back over the same month end.
    EXPECT_EQ(AddDaysToDate(text, 30), 0);
    EXPECT_STREQ(text, "03/01/2016");
    EXPECT_EQ(AddDaysToDate(text, -1), 0);
    EXPECT_STREQ(text, "02/29/2016");
    // A refused step must leave the buffer as it was, so the text is set afresh for each value and
    // compared afterwards.
    for (int32_t huge : {INT32_MAX, INT32_MIN, 2000000000}) {
        std::strcpy(text, "06/15/2016");
        EXPECT_EQ(AddDaysToDate(text, huge), -1) << huge;
        EXPECT_STREQ(text, "06/15/2016");
    }
    std::strcpy(text, "June 2016");
    EXPECT_EQ(AddDaysToDate(text, 1), -1);
    EXPECT_STREQ(text, "June 2016");
}

}  // namespace
