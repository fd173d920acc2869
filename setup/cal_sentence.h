// The calibration sentences of an outside calibration computer:
//   "$QXSCAL," CAL_FIELD "," ACTION [ "," VALUE ] "*" hh CR LF
// at most 182 characters, hh the NMEA checksum. ACTION is SET (apply a
// configuration or calibration key), REC (record the live A/D reading of a
// calibration point), SAVE (write a configuration file pair), GET (answer a
// live or stored value as "$QXSCAL,<field>,VAL,<value>*hh") or VAL (an echoed
// answer, ignored). The air-data auto-calibration page installs the parser on
// its port behind the '$' framer.
#pragma once
#include <cstdint>

constexpr int kCalSentenceMax = 182;   // longest sentence, '$' through LF
constexpr int kCalFieldMax = 31;       // longest CAL_FIELD, ACTION or VALUE

// The port parser: one framed sentence ('$' through CR LF, NUL after it).
// Every rejection is logged and nothing is answered; G_Serial[port].msgParsed
// is set to 1 after every sentence but one with an empty CAL_FIELD or an
// unknown action.
void ParseCalSentence(uint8_t* sentence, int32_t length, int32_t port);
