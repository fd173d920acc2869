// The calibration computer's side of the calibration sentences: building a
// sentence with its checksum, checking and reading an answer, and the three
// reference sequences (the five file saves, a 16-point airspeed calibration
// and a 23-point altitude calibration). Used by tools/cal_peer and the tests.
#pragma once
#include <string>
#include <vector>

namespace calpeer {

// "$QXSCAL," body "*hh\r\n" with the checksum filled in; body is
// "CAL_FIELD,ACTION[,VALUE]". A line that already starts with "$" is taken up
// to its '*' (or its end) and gets a fresh checksum and line end.
std::string Sentence(const std::string& body);
// True when the line ('$' through the two checksum digits, line end allowed)
// carries the right checksum.
bool ChecksumOk(const std::string& line);

struct Answer {
    std::string field;  // CAL_FIELD of the answer
    long value = 0;
    bool checksumOk = false;
};
// Reads "$QXSCAL,<field>,VAL,<value>*hh"; false for any other line.
bool ParseAnswer(const std::string& line, Answer* out);

// The bodies of a reference sequence by name: "save", "airspeed" or
// "altitude"; empty for any other name.
std::vector<std::string> ReferenceSequence(const std::string& name);

// Cuts complete lines (ended by LF; CR removed) off the front of buffer.
std::vector<std::string> TakeLines(std::string* buffer);

}  // namespace calpeer
