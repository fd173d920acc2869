// The autopilot link as the servo computer speaks it, written from the wire
// format and from nothing of the display's, so that a misreading of the
// format in either shows where the two meet.
//
//   to the display:    $PTFSA,<mode>,<trim>,<f3>,<f4>,<f5>,<f6>*HH CR LF
//                      mode 0 disengaged, 1 or 2 engaged; trim "UP", "DN" or
//                      empty; f3..f6 unused (sent as 0)
//   from the display:  $PTFSB,<c>*HH CR LF    c '1' engage, '0' disengage
//                      $GPRMC,...*HH CR LF    its position output
//
// HH is the exclusive-or of every byte between '$' and '*', as two upper-case
// hexadecimal digits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace apwire {

// The exclusive-or of the bytes of body.
uint8_t Xor(std::string_view body);

// The status sentence, CR LF included, into out; its length, or 0 when it
// does not fit (or the trim is longer than the 19 characters a field holds).
// A corrupt checksum is a wrong one, still two hexadecimal digits.
size_t StatusSentence(char* out, size_t size, int mode, std::string_view trim, bool corruptChecksum);

enum class Line {
    kOther,       // not a sentence for the servo
    kEngage,      // a well-formed request, '1'
    kDisengage,   // a well-formed request, '0'
    kBadRequest,  // "$PTFSB" with a wrong or missing checksum, or a wrong field
    kRmc,         // the display's "$GPRMC"
};

// What a line from the display is: '$' to the end, CR and LF left off or not.
Line ReadLine(std::string_view line);

}  // namespace apwire
