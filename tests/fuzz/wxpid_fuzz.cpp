// The weather servers' PID lines on any bytes: the parser for both server
// names, and the XM pipe's line handler, which sets the pid or logs each line.
// Only the bytes given may be read; a pid outside 1..4194304 is never taken.
#include <cstdint>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "weather/wx_servers.h"
#include "weather/wxstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    // An exact copy, so that a read one byte past the input is caught.
    const std::vector<char> text(data, data + size);
    for (const char* server : {"satwxd", "uatwxd"}) {
        int32_t pid = -7;
        if (WX_ParsePidLine(text.data(), text.size(), server, &pid) && (pid < 1 || pid > kMaxServerPid))
            __builtin_trap();
    }
    ResetWxState();
    WX_XmServerLine(text.data(), text.size());
    if (G_Wx.xmPid < 0 || G_Wx.xmPid > kMaxServerPid) __builtin_trap();
    return 0;
}
