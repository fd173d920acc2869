// FIS-B uplink hand-off to the FIS-B server's pipe, and the capture file.
#include "weather/fisb_uplink.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/syslog.h"
#include "weather/gdl90.h"
#include "weather/wx_servers.h"
#include "weather/wxstate.h"

int32_t G_FisbPipeFd = 0;

namespace {
uint32_t g_pipeLogs = 0;       // pipe opened and write errors
uint32_t g_notOpenedLogs = 0;  // pipe not opened
constexpr uint32_t kLogLimit = 4;

// Appends the frame to the capture file; a full file is moved aside first so
// that the capture never fills the storage.
void Capture(const uint8_t* frame, int32_t length) {
    const long size = FileSize(kFisbCapturePath);
    if (size > 0 && size + length > kFisbCaptureLimit) {
        DeleteFile(kFisbCaptureOldPath);
        if (RenameFile(kFisbCapturePath, kFisbCaptureOldPath))
            SysLog("INFO: FISB capture %s reached %ld bytes, moved to %s\n", kFisbCapturePath, size,
                   kFisbCaptureOldPath);
    }
    WriteWholeFile(kFisbCapturePath, kFileWrite | kFileAppend, frame, static_cast<size_t>(length));
}
}  // namespace

void ResetFisbUplink() {
    if (G_FisbPipeFd > 0) close(G_FisbPipeFd);
    G_FisbPipeFd = 0;
    g_pipeLogs = 0;
    g_notOpenedLogs = 0;
}

void GDL90_Uplink(uint8_t* frame, int32_t length) {
    if (frame == nullptr || length <= 0) return;
    Capture(frame, length);
    if (WxServerField(G_Wx.fisbRunning).load() == 0 || WxServerField(G_Wx.fisbPid).load() <= 0) return;
    if (!FileExists(kFisbPipePath)) return;
    if (G_FisbPipeFd <= 0) {
        G_FisbPipeFd = open(kFisbPipePath, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (G_FisbPipeFd <= 0) {
            const int e = errno;
            if (++g_notOpenedLogs <= kLogLimit)
                SysLog("INFO: FISB Server FIFO not opened %d: %s\n", G_FisbPipeFd, strerror(e));
            return;
        }
        if (++g_pipeLogs <= kLogLimit) SysLog("INFO: FISB Server FIFO Open\n");
    }
    int32_t done = 0;
    while (done < length) {
        const ssize_t n = write(G_FisbPipeFd, frame + done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            if (++g_pipeLogs <= kLogLimit) SysLog("WARNING: G_FisbPipeFd write error <%s>\n", strerror(e));
            G_FisbPipeFd = close(G_FisbPipeFd);
            return;
        }
        done += static_cast<int32_t>(n);
    }
}

int FISB_TestReplay(const char* folder) {
    constexpr size_t kPayload = 424;
    constexpr int kMaxFiles = 31;
    if (folder == nullptr) return -1;
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder)) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0) names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    if (names.size() > kMaxFiles) names.resize(kMaxFiles);
    std::vector<FILE*> files;
    for (const std::string& name : names)
        if (FILE* f = fopen((std::string(folder) + "/" + name).c_str(), "rb")) files.push_back(f);
    FILE* out = fopen((std::string(folder) + "/serialTest").c_str(), "wb");
    if (out == nullptr) {
        for (FILE* f : files) fclose(f);
        SysLog("FISB_TEST: cannot write %s/serialTest\n", folder);
        return -1;
    }
    int frames = 0;
    bool any = true;
    while (any) {
        any = false;
        for (FILE*& f : files) {
            if (f == nullptr) continue;
            uint8_t message[1 + kPayload + 2];
            message[0] = 7;
            const size_t got = fread(message + 1, 1, kPayload, f);
            if (got < kPayload) {  // a partial block is no uplink: the file is done
                fclose(f);
                f = nullptr;
                continue;
            }
            any = true;
            const uint16_t crc = GDL90_Crc(message, 1 + static_cast<int32_t>(kPayload));
            message[1 + kPayload] = static_cast<uint8_t>(crc & 0xFF);
            message[2 + kPayload] = static_cast<uint8_t>(crc >> 8);
            uint8_t frame[kGdl90FrameMax];
            frame[0] = 0x7E;
            const int n = GDL90_Stuff(message, sizeof message, frame + 1, kGdl90FrameMax - 2);
            frame[1 + n] = 0x7E;
            fwrite(frame, 1, static_cast<size_t>(n + 2), out);
            ++frames;
        }
    }
    fclose(out);
    SysLog("FISB_TEST: %d uplinks written\n", frames);
    return frames;
}
