// The UAT ground uplink as the FIS-B server stand-in reads it: the 432-byte
// payload of a GDL 90 uplink message (after its 3 bytes of reception time),
// cut into the ground station's header and the information frames, the FIS-B
// APDUs inside them, the text reports (DLAC, six bits a character) and the
// NEXRAD blocks. Every length comes from the air, so each is checked against
// the bytes really present; nothing here reads past the payload it is given.
//
// Payload: 8 bytes of header, then frames of a 2-byte head (9 bits length,
// 3 bits reserved, 4 bits frame type) and their data, until a length of 0 or
// the end. FIS-B APDU (frame type 0): flags A, G, P (3 bits), product id
// (11 bits), segmentation flag, time option (2 bits), the product time
// (hours and minutes, plus seconds for option 1, month and day first for
// options 2 and 3), then for a segmented APDU the product file id, file
// length and APDU number; then the product's own data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kUatUplinkPayload = 432;
constexpr size_t kUatUplinkHeader = 8;
constexpr int kUatFrameFisb = 0;  // information frame type of a FIS-B APDU

// The ground station's part of the header.
struct UAT_STATION {
    double lat = 0;  // degrees, north positive
    double lon = 0;  // degrees, east positive
    bool positionValid = false;
    bool utcCoupled = false;
    bool appDataValid = false;
    int slot = 0;      // 0..31
    int tisbSite = 0;  // 0..15
};

// One FIS-B APDU; data points into the payload given to the decoder.
struct UAT_APDU {
    int productId = 0;
    bool segmented = false;
    int timeOption = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;  // as sent (0 when not sent)
    int fileId = 0, fileLength = 0, apduNumber = 0;            // segmented APDUs only
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct UAT_UPLINK {
    UAT_STATION station;
    int frames = 0;       // information frames of any type
    int otherFrames = 0;  // frames of a type other than FIS-B
    int badApdus = 0;     // FIS-B frames too short for their own header
    std::vector<UAT_APDU> apdus;
};

// Decodes an uplink payload. False (out cleared) when size is not 432; frames
// whose length runs past the payload end the walk.
bool UAT_DecodeUplink(const uint8_t* payload, size_t size, UAT_UPLINK* out);
// Decodes one information frame's data as a FIS-B APDU. False when the data
// ends inside the header.
bool UAT_DecodeApdu(const uint8_t* data, size_t size, UAT_APDU* out);

// Text of DLAC characters: A..Z, digits and signs as themselves, a tab
// followed by its count of spaces, line feed and record separator (0x1E)
// kept, end of text (0) ends it.
std::string UAT_DecodeDlac(const uint8_t* data, size_t size);

// A text report of product 413: "TYPE LOCATION TIME TEXT", reports ended by
// the record separator.
struct UAT_TEXT_REPORT {
    std::string type;      // METAR, SPECI, TAF, TAF.AMD, WINDS, PIREP ...
    std::string location;  // station identifier
    std::string time;      // e.g. 250000Z ("" when the report has none)
    std::string text;      // the rest, after the one space that follows the time
};
// The reports of one APDU's text; empty lines and reports without a location
// are left out.
std::vector<UAT_TEXT_REPORT> UAT_TextReports(std::string_view text);

// NEXRAD products: 63 regional, 64 CONUS.
constexpr int kUatProductNexradRegional = 63;
constexpr int kUatProductNexradConus = 64;
constexpr int kUatProductText = 413;
constexpr int kUatNexradBins = 128;  // 32 columns by 4 rows
constexpr uint32_t kUatBlocksPerBand = 450;
constexpr uint32_t kUatBlocksHighBand = 225;  // bands from 60 degrees on
constexpr uint32_t kUatFirstHighBlock = 405000;

struct UAT_NEXRAD_BLOCK {
    uint32_t block = 0;  // the uplink's numbering (from 405000: 225 columns a band)
    int scale = 0;  // 0 one block, 1 5 x 5, 2 9 x 9
    bool empty = false;
    uint8_t bins[kUatNexradBins] = {};
};
// The blocks of one NEXRAD APDU: the run-length block, or the list of empty
// blocks (the reference block and those its bitmap names, in the reference
// block's band). Blocks of the southern hemisphere are left out. Returns the
// count appended to out; 0 for data too short or runs past 128 bins.
int UAT_DecodeNexrad(const UAT_APDU& apdu, std::vector<UAT_NEXRAD_BLOCK>* out);

// South-west corner of a block number of the product file (degrees), as the
// display places it: bands of 4 arc minutes from the equator, columns of 0.8
// degree east from 0 at every latitude (UAT_FileBlocks).
void UAT_BlockCorner(uint32_t block, double* lat, double* lon);
