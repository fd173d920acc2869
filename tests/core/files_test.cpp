#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/files.h"
#include "platform/paths.h"
#include "tests/core/files_fixture.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {
int OpenDescriptorCount() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Sets the process umask for the life of the object.
struct Umask {
    mode_t old;
    explicit Umask(mode_t m) : old(umask(m)) {}
    ~Umask() { umask(old); }
};
}  // namespace

TEST_F(FilesTest, WriteCreatesUnderTheRootWithUsualModesAndReadsBack) {
    Umask zero(0);
    ASSERT_TRUE(PlatformMakeDirs("/media/card"));
    ASSERT_EQ(MakeDir("/media/card/sub"), 1);
    EXPECT_EQ(MakeDir("/media/card/sub"), 1);  // an existing folder is fine
    EXPECT_EQ(ModeOf(root_.Path("/media/card/sub")), 0755u);

    ASSERT_EQ(FileOpen("/media/card/sub/a.txt", 27, kFileWrite, nullptr), 1);
    EXPECT_EQ(G_files[27].flags, kFileWrite | kFileCreate | kFileOpen);
    EXPECT_STREQ(G_files[27].name, "/media/card/sub/a.txt");
    EXPECT_EQ(FileWrite(27, "hello\n", 6), 6);
    EXPECT_EQ(FileRead(27, nullptr, 0), 0);  // not opened for reading
    EXPECT_EQ(FileClose(27), 1);
    EXPECT_EQ(G_files[27].flags, kFileClosed);
    EXPECT_EQ(ModeOf(root_.Path("/media/card/sub/a.txt")), 0644u);
    EXPECT_EQ(ReadFile(root_.Path("/media/card/sub/a.txt")), "hello\n");

    char buf[16] = {};
    ASSERT_EQ(FileOpen("/media/card/sub/a.txt", 26, kFileRead, nullptr), 1);
    EXPECT_EQ(G_files[26].stat.st_size, 6);
    EXPECT_EQ(FileRead(26, buf, sizeof buf), 6);
    EXPECT_EQ(FileRead(26, buf, sizeof buf), 0);  // end of file
    EXPECT_EQ(FileClose(26), 1);
    EXPECT_EQ(FileSize("/media/card/sub/a.txt"), 6);
    EXPECT_EQ(FileExists("/media/card/sub/a.txt"), 1);
    EXPECT_EQ(FileExists("/media/card/sub/none"), 0);
    EXPECT_EQ(FileSize("/media/card/sub/none"), 0);
}

TEST_F(FilesTest, FailedOpensLeaveTheSlotClosedAndSayWhy) {
    // Read only on a missing path.
    EXPECT_EQ(FileOpen("missing.txt", 60, kFileRead, nullptr), 0);
    EXPECT_EQ(G_files[60].flags, kFileClosed);
    EXPECT_EQ(G_files[60].fd, 0);
    EXPECT_EQ(G_files[60].err, ENOENT);
    // Neither read nor write.
    ASSERT_TRUE(WriteFile(root_.Path("there.txt"), "x"));
    EXPECT_EQ(FileOpen("there.txt", 61, kFileNonblock, nullptr), 0);
    EXPECT_EQ(FileIsOpen(61), 0);
    // A path longer than the slot's name is refused, not cut.
    std::string longPath(90, 'a');
    EXPECT_EQ(FileOpen(longPath.c_str(), 62, kFileWrite, nullptr), 0);
    EXPECT_FALSE(Exists(root_.Path(longPath)));
    // Slot numbers beyond the table.
    EXPECT_EQ(FileOpen("there.txt", 90, kFileRead, nullptr), 0);
    EXPECT_EQ(FileOpen("there.txt", -1, kFileRead, nullptr), 0);
    EXPECT_EQ(FileGetFd(90), -1);
    EXPECT_EQ(FileIsOpen(200), 0);

    std::string log = Log();
    EXPECT_NE(log.find("FILE: open err -- missing.txt (No such file or directory)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FILE: must specify read/write mode to open there.txt\n"), std::string::npos);
    EXPECT_NE(log.find("FILE: could not open file 90, out of range\n"), std::string::npos);
    EXPECT_NE(log.find("FILE: could not open file -1, out of range\n"), std::string::npos);
}

TEST_F(FilesTest, ReopeningASlotNeverLeaksItsDescriptor) {
    ASSERT_TRUE(WriteFile(root_.Path("a.txt"), "a"));
    int before = OpenDescriptorCount();
    ASSERT_EQ(FileOpen("a.txt", 63, kFileRead, nullptr), 1);
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    // Re-open on an existing path, then on a path that does not exist yet.
    ASSERT_EQ(FileOpen("a.txt", 63, kFileRead, nullptr), 1);
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    ASSERT_EQ(FileOpen("new.txt", 63, kFileWrite, nullptr), 1);
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    // And on a path that cannot be opened at all.
    EXPECT_EQ(FileOpen("nodir/x.txt", 63, kFileRead, nullptr), 0);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(FilesTest, AReadFailurePutsTheSlotInErrorAndCloseStillReleasesIt) {
    ASSERT_EQ(MakeDir("adir"), 1);
    int before = OpenDescriptorCount();
    ASSERT_EQ(FileOpen("adir", 64, kFileRead, nullptr), 1);  // reading a folder fails
    char buf[8];
    EXPECT_EQ(FileRead(64, buf, sizeof buf), 0);
    EXPECT_EQ(G_files[64].flags, kFileError);
    EXPECT_EQ(G_files[64].err, EISDIR);
    EXPECT_EQ(FileIsOpen(64), 0);
    EXPECT_EQ(FileGetFd(64), -1);
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    EXPECT_EQ(FileClose(64), 1);
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_EQ(FileClose(64), 0);  // nothing left to close
    EXPECT_NE(Log().find("FILE: cannot close unopened file:64 -- adir\n"), std::string::npos);
}

TEST_F(FilesTest, FiveMessagesPerSlotForTheWholeRun) {
    ASSERT_TRUE(WriteFile(root_.Path("w.txt"), "w"));
    ASSERT_EQ(FileOpen("w.txt", 65, kFileWrite, nullptr), 1);
    char buf[4];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FileRead(65, buf, sizeof buf), 0);  // not for reading
    FileClose(65);
    ASSERT_EQ(FileOpen("w.txt", 65, kFileWrite, nullptr), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FileRead(65, buf, sizeof buf), 0);
    EXPECT_EQ(Count(Log(), "FILE: cannot read from file -- w.txt\n"), 5u);
    EXPECT_EQ(G_files[65].errCount, 8u);
    // Another slot has its own five.
    ASSERT_EQ(FileOpen("w.txt", 66, kFileWrite, nullptr), 1);
    EXPECT_EQ(FileRead(66, buf, sizeof buf), 0);
    EXPECT_EQ(Count(Log(), "FILE: cannot read from file -- w.txt\n"), 6u);
}

TEST_F(FilesTest, ReadLineKeepsItsTerminatorInsideTheBuffer) {
    ASSERT_TRUE(WriteFile(root_.Path("lines.txt"), "ab\ncd"));
    ASSERT_EQ(FileOpen("lines.txt", 26, kFileRead, nullptr), 1);
    char line[10];
    EXPECT_EQ(FileReadLine(26, line, sizeof line), 3);
    EXPECT_STREQ(line, "ab\n");
    EXPECT_EQ(FileTell(26), 3);
    EXPECT_EQ(FileReadLine(26, line, sizeof line), 2);
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(FileReadLine(26, line, sizeof line), 0);

    // A line longer than the buffer comes in pieces that each fit with their
    // terminator (the heap buffer is exactly size bytes: ASan sees any overrun).
    ASSERT_TRUE(WriteFile(root_.Path("long.txt"), "abcdefg\nxy\n"));
    ASSERT_EQ(FileOpen("long.txt", 26, kFileRead, nullptr), 1);
    struct Step {
        int length;
        const char* text;
    };
    const std::vector<Step> steps = {{3, "abc"}, {3, "def"}, {2, "g\n"}, {3, "xy\n"}, {0, ""}};
    for (const Step& s : steps) {
        std::unique_ptr<char[]> exact(new char[4]);
        EXPECT_EQ(FileReadLine(26, exact.get(), 4), s.length);
        EXPECT_STREQ(exact.get(), s.text);
    }
    char one[1] = {'x'};
    EXPECT_EQ(FileReadLine(26, one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    FileClose(26);
    EXPECT_EQ(FileReadLine(26, line, sizeof line), 0);  // not open
}

TEST_F(FilesTest, SeekTellRewindAndSeekEnd) {
    ASSERT_TRUE(WriteFile(root_.Path("s.bin"), "0123456789"));
    ASSERT_EQ(FileOpen("s.bin", 26, kFileRead, nullptr), 1);
    char c;
    EXPECT_EQ(FileSeek(26, 4), 1);
    EXPECT_EQ(FileRead(26, &c, 1), 1);
    EXPECT_EQ(c, '4');
    EXPECT_EQ(FileTell(26), 5);
    EXPECT_EQ(FileSeekEnd(26), 1);
    EXPECT_EQ(FileTell(26), 10);
    EXPECT_EQ(FileRewind(26), 1);
    EXPECT_EQ(FileTell(26), 0);
    EXPECT_EQ(FileSeek(26, -3), 0);
    EXPECT_EQ(G_files[26].flags, kFileError);
    EXPECT_EQ(FileTell(26), 0);
    FileClose(26);
    EXPECT_EQ(FileSeek(26, 0), 0);
    EXPECT_EQ(FileTell(26), 0);
    std::string log = Log();
    EXPECT_NE(log.find("FILE: could not seek file -- s.bin (Invalid argument)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FILE: cannot seek file (file bad?)-- s.bin\n"), std::string::npos);
}

TEST_F(FilesTest, AppendTruncateAndLockOptions) {
    ASSERT_TRUE(WriteFile(root_.Path("o.txt"), "abc"));
    ASSERT_EQ(FileOpen("o.txt", 27, kFileWrite | kFileAppend, nullptr), 1);
    FileWrite(27, "de", 2);
    FileClose(27);
    EXPECT_EQ(ReadFile(root_.Path("o.txt")), "abcde");
    ASSERT_EQ(FileOpen("o.txt", 27, kFileWrite | kFileTrunc | kFileLock, nullptr), 1);
    EXPECT_EQ(ReadFile(root_.Path("o.txt")), "");
    int other = open(root_.Path("o.txt").c_str(), O_RDONLY);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);  // held by the slot
    FileClose(27);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
}

TEST_F(FilesTest, SendToAPlainFileSendsNothing) {
    ASSERT_EQ(FileOpen("plain.txt", 27, kFileWrite, nullptr), 1);
    EXPECT_EQ(FileSendTo(27, "127.0.0.1", "x", 1), 0);
    EXPECT_EQ(FileBroadcast(27, "x", 1), 0);
    FileClose(27);
    EXPECT_EQ(ReadFile(root_.Path("plain.txt")), "");
    EXPECT_NE(Log().find("FILE: cannot broadcast to socket -- idx:27, name<plain.txt>\n"), std::string::npos);
}

TEST_F(FilesTest, WholeFileHelpers) {
    EXPECT_EQ(WriteWholeFile("whole.bin", kFileWrite | kFileTrunc, "abc", 3), 1);
    EXPECT_EQ(ReadFile(root_.Path("whole.bin")), "abc");
    char buf[8] = {};
    EXPECT_EQ(ReadWholeFile("whole.bin", kFileRead, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(FileIsOpen(kSlotRead), 0);
    // Size 0 writes nothing and reports failure; the slot is closed either way.
    EXPECT_EQ(WriteWholeFile("empty.bin", kFileWrite, "", 0), 0);
    EXPECT_EQ(G_files[kSlotWrite].flags, kFileClosed);
    EXPECT_EQ(WriteWholeFile("nodir/x.bin", kFileWrite, "abc", 3), 0);
    EXPECT_EQ(ReadWholeFile("nodir/x.bin", kFileRead, buf, sizeof buf), 0);
}

TEST_F(FilesTest, PathOperations) {
    ASSERT_TRUE(PlatformMakeDirs("/media/card"));
    ASSERT_TRUE(WriteFile(root_.Path("/media/card/a"), "A"));
    EXPECT_EQ(RenameFile("/media/card/a", "/media/card/b"), 1);
    EXPECT_FALSE(Exists(root_.Path("/media/card/a")));
    EXPECT_EQ(ReadFile(root_.Path("/media/card/b")), "A");
    EXPECT_EQ(RenameFile("/media/card/a", "/media/card/c"), 0);

    // The link points at the mapped target and replaces an old link.
    EXPECT_EQ(MakeSymlink("/media/card/old", "cur"), 1);
    EXPECT_EQ(MakeSymlink("/media/card/b", "cur"), 1);
    EXPECT_EQ(ReadFile(root_.Path("cur")), "A");

    EXPECT_EQ(DeleteFile("/media/card/b"), 1);
    EXPECT_EQ(DeleteFile("/media/card/b"), 0);
    EXPECT_NE(Log().find("FILE: could not remove file -- /media/card/b (No such file or directory)\n"),
              std::string::npos);
}

TEST_F(FilesTest, DeleteAllRemovesTheVisibleEntriesOnly) {
    ASSERT_TRUE(PlatformMakeDirs("/home/root/wx/xm"));
    for (const char* n : {"b.dat", "a.dat", ".keep"}) ASSERT_TRUE(WriteFile(root_.Path(std::string("wx/xm/") + n), n));
    EXPECT_EQ(DeleteAll("wx/xm"), 1);
    EXPECT_EQ(testsupport::ListTree(root_.Path("wx/xm")), std::vector<std::string>{".keep"});
    // A sub-folder is not a file of the folder: it stays, and is no failure.
    ASSERT_TRUE(PlatformMakeDirs("/home/root/wx/xm/srv"));
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/srv/s.dat"), "s"));
    ASSERT_TRUE(WriteFile(root_.Path("wx/xm/c.dat"), "c"));
    EXPECT_EQ(DeleteAll("wx/xm"), 1);
    EXPECT_EQ(testsupport::ListTree(root_.Path("wx/xm")), (std::vector<std::string>{".keep", "srv", "srv/s.dat"}));
    EXPECT_EQ(Log().find("could not remove"), std::string::npos) << Log();
    EXPECT_EQ(DeleteAll("wx/none"), 0);
    EXPECT_NE(Log().find("FILE: DeleteAll(wx/none) Returned (No such file or directory)\n"), std::string::npos);
}

TEST_F(FilesTest, StatAndNonblock) {
    ASSERT_TRUE(WriteFile(root_.Path("st.txt"), "12345"));
    ASSERT_EQ(FileOpen("st.txt", 67, kFileRead | kFileNonblock, nullptr), 1);
    EXPECT_TRUE(fcntl(FileGetFd(67), F_GETFL) & O_NONBLOCK);
    ASSERT_TRUE(WriteFile(root_.Path("st.txt"), "1234567"));
    const struct stat* st = FileStat(67);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->st_size, 7);
    EXPECT_EQ(FileSetNonblock(67), 1);
    unlink(root_.Path("st.txt").c_str());
    EXPECT_EQ(FileStat(67), nullptr);
    EXPECT_EQ(FileGetFd(68), -1);  // never used: no descriptor to offer
}
