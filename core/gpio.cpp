#include "core/gpio.h"

#include <cstdio>
#include <cstdlib>

#include "core/files.h"

uint8_t G_gpioValues[192];

namespace {

constexpr int kTwiceWrittenPins[] = {58, 89, 90, 91, 92, 133, 159, 161, 179, 180};
constexpr int kAlertOutputPin = 181;

bool WrittenTwice(int pin) {
    for (int p : kTwiceWrittenPins)
        if (p == pin) return true;
    return false;
}

// One write of the value's text; the cache follows a successful write only.
int WriteOnce(int pin, const char* path, const char* text) {
    if (!WriteWholeFile(path, kFileWrite, text, 1)) return 0;
    G_gpioValues[pin] = static_cast<uint8_t>(text[0] - '0');
    return 1;
}

}  // namespace

int SetGpio(int pin, int value) {
    const bool twice = WrittenTwice(pin);
    if (!twice && pin != kAlertOutputPin) {
        G_gpioValues[static_cast<unsigned>(pin) % 192] = 255;
        return 0;
    }
    char path[80];
    snprintf(path, sizeof path, "/sys/class/gpio/gpio%d/value", pin);
    char text[16];
    snprintf(text, sizeof text, "%d", value != 0 ? 1 : 0);
    if (twice) WriteOnce(pin, path, text);
    return WriteOnce(pin, path, text);
}
