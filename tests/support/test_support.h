// Helpers shared by the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A fresh temporary root folder for one test: the platform root points at it,
// <root>/home/root exists and is the working directory. Everything is removed
// and the old working directory restored at the end.
class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    const std::string& root() const { return root_; }
    // <root>/home/root
    std::string home() const { return root_ + "/home/root"; }
    // Absolute path of a file below home/root (relative) or below the root (absolute).
    std::string Path(const std::string& p) const;

private:
    std::string root_;
    std::string oldCwd_;
};

// The value folders of the board's GPIO output pins under the root
// ("/sys/class/gpio/gpio<n>"), so that SetGpio's writes land in files.
void MakeGpioPins(const TempRoot& root);
// The text last written to a pin's value file ("" when none).
std::string GpioText(const TempRoot& root, int pin);

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& data);
bool Exists(const std::string& path);
// Every path (files and folders) below dir, relative to it, sorted.
std::vector<std::string> ListTree(const std::string& dir);
// Recursively removes a folder.
void RemoveTree(const std::string& dir);

struct ProcessResult {
    int exitCode = -1;  // when it exited
    int signal = 0;     // when a signal ended it
    bool timedOut = false;
};
// Runs a program with arguments and extra environment ("NAME=value"), in the
// given working directory, waiting at most timeoutMs (then SIGKILL). With an
// output path its standard output and error go to that file.
ProcessResult RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::string& cwd, int timeoutMs, const std::string& outputPath = "");

// The system log of a test root, whole and as lines.
std::string LogText(const TempRoot& root);
std::vector<std::string> LogLines(const TempRoot& root);

// Brings up the graphics (EGL, GL, lists, palette) once per test process, as
// the program does once per run.
void InitGraphicsOnce();
// Reads a saved 640x480 screen (a PNG file) into rgba, 640 * 480 * 4 bytes;
// false when the file is unreadable or of another size.
bool ReadScreenshot(const std::string& path, uint8_t* rgba);

// The shared public test data folder ($COCKPIT_TESTDATA_DIR, else the one
// beside the source tree), or "" when it is absent.
std::string TestDataDir();

// True when a socket of the type (SOCK_DGRAM, SOCK_STREAM) can be bound to
// host:port now (a socket of another process on it, even one that allows
// reuse, makes it false).
bool PortBindable(int type, const char* host, int port);
// A port offset (COCKPIT_PORT_OFFSET) under which every port the programs
// use (the display link's 50000..50021, the command runner's and the file
// transfer's 31020..31023, the weather box's 20001) is free now, so that
// tests running side by side never share a socket; -1 when none is found.
// The salt spreads processes started one after another (neighbouring ids).
int FreePortOffset(int salt);
// This process's offset, picked once and put in its environment, so that the
// sockets the code under test opens are its own; -1 when none was free.
int UsePortOffset();

// How many times what occurs in text (overlapping ones counted).
inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace testsupport
