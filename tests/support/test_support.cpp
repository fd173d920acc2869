#include "tests/support/test_support.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/syslog.h"
#include "platform/paths.h"
#include "tests/support/cockpit_run.h"

extern char** environ;

namespace testsupport {

TempRoot::TempRoot() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) oldCwd_ = cwd;
    char tmpl[] = "/tmp/cockpit-test-XXXXXX";
    char* dir = mkdtemp(tmpl);
    root_ = dir ? dir : "/tmp/cockpit-test-failed";
    PlatformSetRoot(root_.c_str());
    PlatformMakeDirs("/home/root");
    if (chdir(home().c_str()) != 0) perror("chdir");
}

TempRoot::~TempRoot() {
    if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) perror("chdir");
    RemoveTree(root_);
    PlatformSetRoot("/");
}

std::string TempRoot::Path(const std::string& p) const {
    if (!p.empty() && p[0] == '/') return root_ + p;
    return home() + "/" + p;
}

void MakeGpioPins(const TempRoot&) {
    for (int pin : {58, 89, 90, 91, 92, 133, 159, 161, 179, 180, 181}) {
        const std::string dir = "/sys/class/gpio/gpio" + std::to_string(pin);
        PlatformMakeDirs(dir.c_str());
    }
}

std::string GpioText(const TempRoot& root, int pin) {
    return ReadFile(root.Path("/sys/class/gpio/gpio" + std::to_string(pin) + "/value"));
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool WriteFile(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

namespace {
void Walk(const std::string& base, const std::string& rel, std::vector<std::string>& out) {
    DIR* d = opendir((base + "/" + rel).c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string r = rel.empty() ? name : rel + "/" + name;
        out.push_back(r);
        struct stat st {};
        if (lstat((base + "/" + r).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Walk(base, r, out);
    }
    closedir(d);
}
}  // namespace

std::vector<std::string> ListTree(const std::string& dir) {
    std::vector<std::string> out;
    Walk(dir, "", out);
    std::sort(out.begin(), out.end());
    return out;
}

void RemoveTree(const std::string& dir) {
    if (dir.size() < 6) return;  // never a short path such as "/" or "/tmp"
    auto entries = ListTree(dir);
    std::reverse(entries.begin(), entries.end());  // children before their folders
    for (const auto& e : entries) {
        std::string p = dir + "/" + e;
        if (unlink(p.c_str()) != 0) rmdir(p.c_str());
    }
    rmdir(dir.c_str());
}

ProcessResult RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::string& cwd, int timeoutMs, const std::string& outputPath) {
    ProcessResult r;
    cockpitrun::Child child;
    if (!child.Start(args, env, cwd, false, outputPath)) return r;
    if (!child.Wait(timeoutMs)) {
        child.Kill();
        r.timedOut = true;
    }
    r.exitCode = child.ExitCode();
    r.signal = child.TermSignal();
    return r;
}

std::string LogText(const TempRoot& root) { return ReadFile(root.Path(kSysLogPath)); }

std::vector<std::string> LogLines(const TempRoot& root) {
    std::string text = LogText(root);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

std::string TestDataDir() {
    // The environment names another copy (a work tree beside the usual place).
    const char* env = getenv("COCKPIT_TESTDATA_DIR");
    if (env != nullptr && env[0] != '\0' && Exists(std::string(env) + "/README.md")) return env;
    std::string d = COCKPIT_TESTDATA_DIR;
    return Exists(d + "/README.md") ? d : std::string();
}

bool PortBindable(int type, const char* host, int port) {
    const int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host, &a.sin_addr);
    const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0) close(s);
    return ok;
}

int FreePortOffset(int salt) {
    auto free = [](int offset) {
        for (int p = 50000; p <= 50021; ++p)
            if (!PortBindable(SOCK_DGRAM, "0.0.0.0", p + offset)) return false;
        for (int p : {20001, 31020, 31021, 31022, 31023})
            if (!PortBindable(SOCK_DGRAM, "0.0.0.0", p + offset) || !PortBindable(SOCK_STREAM, "0.0.0.0", p + offset))
                return false;
        return true;
    };
    // Offsets 1000..14999 keep every shifted port below 65536.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int offset = 1000 + (static_cast<int>(getpid()) * salt + attempt * 137) % 14000;
        if (free(offset)) return offset;
    }
    return -1;
}

int UsePortOffset() {
    static const int offset = FreePortOffset(37);  // 37 apart: more than the link's 22 ports
    if (offset > 0) setenv("COCKPIT_PORT_OFFSET", std::to_string(offset).c_str(), 1);
    return offset;
}

}  // namespace testsupport
