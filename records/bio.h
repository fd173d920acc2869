// The CO and blood-oxygen monitor's record G_Bio and whether a monitor is
// present. The monitor's parser and its hold count-down (devices/) and the
// display link write them; the alert manager and the pages read them.
#pragma once
#include <cstddef>
#include <cstdint>

// A monitor on a serial port (device kind 24) is present; its data source is
// 1 the port, 2 the display link.
extern int32_t G_bioPresent;
extern int32_t G_BioSource;

// The CO and blood-oxygen record, also the payload of link item 23 byte for
// byte, and where it comes from: 1 a local device, 2 the other display (the
// start). The hold count runs down without data and then clears the record.
#pragma pack(push, 1)
struct BIO_RECORD {
    int32_t coPpm;        // CO level
    int32_t cpValue;
    int32_t ctValue1;
    int32_t ctValue2;
    int32_t heartRate;    // beats per minute
    int32_t spo2;         // blood-oxygen saturation, percent
    int32_t hValues[5];
    char hText[4];
    uint8_t hTextEnd[4];  // the NUL after hText, then spare
    uint32_t cpTick;      // ticks of the last sentence of each kind
    uint32_t ctTick;
    uint32_t coTick;
    uint32_t snTick;
    uint32_t swTick;
    uint32_t hTick;
    uint32_t spare0;
    uint8_t bioAlarms;    // kBioAlarm* bits
    uint8_t bioItems;     // bit 0 a flag of the H sentence, bits 1-6 CP, CT, CO, SN, SW, H fresh
    uint8_t spare1[2];
};
#pragma pack(pop)
static_assert(sizeof(BIO_RECORD) == 84);
static_assert(offsetof(BIO_RECORD, coPpm) == 0 && offsetof(BIO_RECORD, cpValue) == 4 &&
              offsetof(BIO_RECORD, ctValue1) == 8 && offsetof(BIO_RECORD, ctValue2) == 12 &&
              offsetof(BIO_RECORD, heartRate) == 16 && offsetof(BIO_RECORD, spo2) == 20 &&
              offsetof(BIO_RECORD, hValues) == 24 && offsetof(BIO_RECORD, hText) == 44 &&
              offsetof(BIO_RECORD, hTextEnd) == 48 && offsetof(BIO_RECORD, cpTick) == 52 &&
              offsetof(BIO_RECORD, ctTick) == 56 && offsetof(BIO_RECORD, coTick) == 60 &&
              offsetof(BIO_RECORD, snTick) == 64 && offsetof(BIO_RECORD, swTick) == 68 &&
              offsetof(BIO_RECORD, hTick) == 72 && offsetof(BIO_RECORD, bioAlarms) == 80 &&
              offsetof(BIO_RECORD, bioItems) == 81);
// Bits of bioAlarms: the CO sensor's status normal or not, the CO alarm, the
// CP sentence's alarm; bits 4 to 7 the alarm characters of the H sentence.
constexpr uint8_t kBioAlarmCoNormal = 0x01, kBioAlarmCoFault = 0x02, kBioAlarmCo = 0x04, kBioAlarmCp = 0x08;
// The H sentence's: its first two alarm characters, the saturation / heart-rate
// alarm and "check the data".
constexpr uint8_t kBioAlarmH4 = 0x10, kBioAlarmH5 = 0x20, kBioAlarmSpo2 = 0x40, kBioAlarmCheck = 0x80;
// Bits of bioItems: each sentence kind received within the last 10 s.
constexpr uint8_t kBioItemCp = 0x02, kBioItemCt = 0x04, kBioItemCo = 0x08, kBioItemSn = 0x10, kBioItemSw = 0x20,
                  kBioItemH = 0x40;
extern BIO_RECORD G_Bio;
extern int32_t G_BioRemoteHold;
