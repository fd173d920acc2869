// The autopilot emulator's own sentences against answers worked out by hand
// from the wire format (the checksums below are the exclusive-or of the bytes
// between '$' and '*'), so that a misreading shared with the display's code
// cannot pass.
#include <gtest/gtest.h>

#include <string>

#include "tools/ap_servo_wire.h"

namespace {

TEST(ApServoWire, StatusSentencesAsOnTheWire) {
    struct Case {
        int mode;
        const char* trim;
        bool corrupt;
        const char* sentence;
    } cases[] = {
        {1, "UP", false, "$PTFSA,1,UP,0,0,0,0*64\r\n"},
        {2, "DN", false, "$PTFSA,2,DN,0,0,0,0*68\r\n"},
        {0, "", false, "$PTFSA,0,,0,0,0,0*60\r\n"},
        {1, "UP", true, "$PTFSA,1,UP,0,0,0,0*65\r\n"},  // wrong by one bit, still hexadecimal
        {0, "", true, "$PTFSA,0,,0,0,0,0*61\r\n"},
    };
    for (const Case& c : cases) {
        char out[96];
        const size_t n = apwire::StatusSentence(out, sizeof out, c.mode, c.trim, c.corrupt);
        EXPECT_EQ(std::string(out, n), c.sentence) << c.mode << " " << c.trim << " " << c.corrupt;
    }
    // A trim longer than a field holds, or a buffer too small: nothing.
    char out[96];
    EXPECT_EQ(apwire::StatusSentence(out, sizeof out, 1, "TWENTY-CHARACTERS-XX", false), 0u);
    EXPECT_EQ(apwire::StatusSentence(out, 24, 1, "UP", false), 0u);  // 24 bytes and the NUL
    EXPECT_EQ(apwire::StatusSentence(out, 25, 1, "UP", false), 24u);
}

TEST(ApServoWire, LinesFromTheDisplay) {
    struct Case {
        const char* line;
        apwire::Line kind;
    } cases[] = {
        {"$PTFSB,1*4E\r\n", apwire::Line::kEngage},
        {"$PTFSB,0*4F\r\n", apwire::Line::kDisengage},
        {"$PTFSB,1*4E", apwire::Line::kEngage},  // the line end already cut
        {"$PTFSB,1*4e\r\n", apwire::Line::kBadRequest},  // the digits are upper case
        {"$PTFSB,1*4F\r\n", apwire::Line::kBadRequest},  // a wrong checksum
        {"$PTFSB,1\r\n", apwire::Line::kBadRequest},     // none at all
        {"$PTFSB,1*4E0\r\n", apwire::Line::kBadRequest}, // three digits
        {"$PTFSB,2*4D\r\n", apwire::Line::kBadRequest},  // neither engage nor disengage
        {"$PTFSB,1,0*52\r\n", apwire::Line::kBadRequest},  // a second field (checksum right)
        {"$PTFSB,*7F\r\n", apwire::Line::kBadRequest},   // an empty field (checksum right)
        {"$GPRMC,123456,A*0D\r\n", apwire::Line::kRmc},
        {"$PTFSA,1,UP,0,0,0,0*64\r\n", apwire::Line::kOther},  // its own status echoed
        {"$PTFSBB,1*0C\r\n", apwire::Line::kOther},
        {"PTFSB,1*4E\r\n", apwire::Line::kOther},
        {"", apwire::Line::kOther},
    };
    for (const Case& c : cases) EXPECT_EQ(apwire::ReadLine(c.line), c.kind) << c.line;
}

}  // namespace
