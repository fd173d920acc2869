// The VP-X controller's boot loader as the display's peer: its own reading of
// the command frames (69 96 letter w 00, w 16-bit words), a 256-KB flash that
// erases to FF, and the answers of each command. Faults chosen by the holder:
// no answer to one command, a wrong processor signature, a flipped byte in the
// answers to reads of one address.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vpxbox {

struct BootOptions {
    bool checkUnlock = false;  // '!' must carry unlock, else it gets no answer
    uint32_t unlock = 0;
    char silentOn = 0;            // this command letter gets no answer
    bool wrongSignature = false;  // 'S' answers 01 97 1E
    int32_t flipAt = -1;          // reads covering this byte address get it flipped...
    int flipCount = 0;            // ...this many times (0: every time)
    std::string queryAnswer = "VP_AVRBOOT";
};

class BootLoader {
public:
    static constexpr size_t kFlashSize = 262144;
    explicit BootLoader(BootOptions options = {});

    // Bytes from the display, in any chunking.
    void Receive(const uint8_t* data, size_t size);
    std::vector<uint8_t> TakeOutput();
    std::vector<std::string> TakeLog();

    // True once 'X' arrived: the controller restarts its firmware.
    bool Exited() const { return exited_; }
    // True when every byte written since the erase (FF pads aside) was read back unchanged
    // after it was written, and something was written.
    bool Verified() const;
    const std::vector<uint8_t>& Flash() const { return flash_; }
    bool Unlocked() const { return unlocked_; }
    // Command letters received in order (tests).
    const std::string& Commands() const { return commands_; }
    size_t Reads() const { return reads_; }
    // Payload bytes of each 'P' command (address word included).
    const std::vector<size_t>& ProgramSizes() const { return programSizes_; }
    const std::vector<uint8_t>& LastFrame() const { return lastFrame_; }

private:
    void Command(uint8_t letter, const std::vector<uint8_t>& payload);
    void Answer(const std::vector<uint8_t>& bytes);

    BootOptions opt_;
    std::vector<uint8_t> flash_;
    std::vector<uint8_t> written_, checked_;  // per byte: written since erase; read back after that
    std::vector<uint8_t> rx_, out_, lastFrame_;
    std::vector<std::string> log_;
    std::string commands_;
    std::vector<size_t> programSizes_;
    bool unlocked_ = false, exited_ = false;
    int flipsDone_ = 0;
    size_t reads_ = 0;
};

}  // namespace vpxbox
