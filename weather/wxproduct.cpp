#include "weather/wxproduct.h"

const char* const kWxXmProductNames[kWxProductCount] = {
    "nexrad",   "metar",   "taf",     "tfr",       "lghtng",     "winds00", "winds03",   "winds06",
    "winds09",  "winds12", "winds15", "winds18",   "winds21",    "winds24", "winds27",   "winds30",
    "winds33",  "winds36", "winds39", "winds42",   "airmets",    "sigmets", "pireps",    "echo_tops",
    "freeze_lev", "turb",  "icing_cip", "icing_sld", "spare1",   "spare2",
};

int WX_ProductHeaderLen(const uint8_t* product) {
    switch (product[0]) {
        case kWxTypeNexrad:
        case kWxTypeLightning:
            return product[1] != 0 ? 29 : 37;
        case kWxTypeMetar:
        case kWxTypeTaf:
            return 22;
        case kWxTypeWinds:
            return 16;
        case kWxTypeTfr:
            return 14;
        default:
            return 0;
    }
}
