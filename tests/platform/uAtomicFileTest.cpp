/*
 * Checks on real files that new contents replace the old ones whole or not at all, and that a
 * failed write gives a reason in Error. The fixture makes a fresh folder for each test; the tests
 * write through the platform functions and read the result back with a plain stream. Counting the
 * folder's entries exposes a temporary left behind. Failures are provoked with folder and file
 * permissions, a size limit in a child process, and /dev/full.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "uAtomicFile.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are. A file that can not be opened reads as an empty string,
// so a match with nonempty text also shows that the file exists.
std::string ReadAll(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

class AtomicFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process number and test name keep parallel runs apart. A folder left by an earlier
        // process with the same number is cleared first.
        Dir = fs::temp_directory_path() / ("tarvik-atomic-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override {
        // One test takes the write permission from the folder, and without it the entries inside
        // could not be removed.
        chmod(Dir.c_str(), 0755);
        fs::remove_all(Dir);
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(Dir), {}));
    }
    fs::path Dir;
};

TEST_F(AtomicFile, WritesNewAndReplacesKeepingTheMode) {
    const fs::path File = Dir / "a.ini";
    std::string Error;
    // The length is given because the text holds a zero byte, which would end a plain literal: 3 +
    // 1 + 3 = 7.
    ASSERT_TRUE(platform::WriteFileAtomically(File, std::string("one\0two", 7), Error)) << Error;
    EXPECT_EQ(ReadAll(File), std::string("one\0two", 7));
    chmod(File.c_str(), 0640);
    ASSERT_TRUE(platform::WriteFileAtomically(File, "three", Error)) << Error;
    EXPECT_EQ(ReadAll(File), "three");
    struct stat St {};
    ASSERT_EQ(stat(File.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFile, AFolderThatCannotBeWrittenLeavesTheOldFileAndSaysWhy) {
    if (geteuid() == 0) {
        // root writes anywhere; a missing folder fails the same way
        std::string Error;
        EXPECT_FALSE(platform::WriteFileAtomically(Dir / "no" / "a.ini", "x", Error));
        EXPECT_NE(Error.find("No such file or directory"), std::string::npos) << Error;
        EXPECT_NE(Error.find((Dir / "no" / "a.ini").string()), std::string::npos) << Error;
        return;
    }
    const fs::path File = Dir / "a.ini";
    std::string Error;
    ASSERT_TRUE(platform::WriteFileAtomically(File, "old", Error));
    // The old file itself stays writable; only the folder refuses new entries and renames.
    chmod(Dir.c_str(), 0555);
    EXPECT_FALSE(platform::WriteFileAtomically(File, "new", Error));
    EXPECT_NE(Error.find("Permission denied"), std::string::npos) << Error;
    EXPECT_EQ(ReadAll(File), "old");
}

TEST_F(AtomicFile, AFullDiskLeavesTheOldFileWholeAndNoTemporary) {
    // /dev/full-like behaviour needs a small file system; a tmpfs needs root
    // and a mount namespace, so use a size limit instead.
    const fs::path File = Dir / "a.ini";
    std::string Error;
    ASSERT_TRUE(platform::WriteFileAtomically(File, "old contents", Error));
    const std::string Big(1 << 20, 'x');
    // The limit holds for a whole process, so a child takes it and the test process goes on
    // without it.
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        struct rlimit Limit {
            64 * 1024, 64 * 1024
        };
        setrlimit(RLIMIT_FSIZE, &Limit);
        // Passing the limit raises SIGXFSZ, which ends a process by default. With the signal
        // ignored the write fails with EFBIG instead, and the error path runs: 1048576 bytes
        // against 65536.
        signal(SIGXFSZ, SIG_IGN);
        std::string ChildError;
        const bool Ok = platform::WriteFileAtomically(File, Big, ChildError);
        // _exit runs no destructors or exit handlers of the state copied from the parent. The exit
        // code is 0 only for a refusal with the expected reason.
        _exit(!Ok && ChildError.find("File too large") != std::string::npos ? 0 : 1);
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    EXPECT_EQ(ReadAll(File), "old contents");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFile, AStreamedFileAppearsOnlyAtItsCommit) {
    const fs::path File = Dir / "a.wav";
    std::string Error;
    ASSERT_TRUE(platform::WriteFileAtomically(File, "old", Error));
    {
        platform::TAtomicFileWriter Writer;
        ASSERT_TRUE(Writer.Open(File, Error)) << Error;
        ASSERT_TRUE(Writer.Write("ne", 2, Error));
        EXPECT_EQ(ReadAll(File), "old");
        EXPECT_EQ(Entries(), 2u);
    }  // given up: the old file stays, the temporary goes
    EXPECT_EQ(ReadAll(File), "old");
    EXPECT_EQ(Entries(), 1u);

    platform::TAtomicFileWriter Writer;
    ASSERT_TRUE(Writer.Open(File, Error));
    ASSERT_TRUE(Writer.Write("ne", 2, Error) && Writer.Write("w", 1, Error));
    ASSERT_TRUE(Writer.Commit(Error)) << Error;
    EXPECT_EQ(ReadAll(File), "new");
    EXPECT_EQ(Entries(), 1u);
}

// Renaming over /dev/full (as root) would have put a regular file in place
// of the device.
TEST_F(AtomicFile, ALinkIsFollowedAndADeviceIsWrittenDirectly) {
    const fs::path File = Dir / "a.ini", Link = Dir / "link.ini";
    std::string Error;
    ASSERT_TRUE(platform::WriteFileAtomically(File, "old", Error));
    fs::create_symlink(File, Link);
    ASSERT_TRUE(platform::WriteFileAtomically(Link, "new", Error)) << Error;
    EXPECT_TRUE(fs::is_symlink(Link));
    EXPECT_EQ(ReadAll(File), "new");

    EXPECT_FALSE(platform::WriteFileAtomically("/dev/full", "x", Error));
    EXPECT_EQ(Error, "Can not write /dev/full: No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(platform::WriteFileAtomically("/dev/null", "x", Error)) << Error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A dangling link names where the file is to be: it is made there and the
// link stays (a regular file in the link's place would cut the user's
// redirection). A read-only file is refused, also for root.
TEST_F(AtomicFile, ADanglingLinkIsWrittenThroughAndAReadOnlyFileRefused) {
    const fs::path Link = Dir / "link.ini", Target = Dir / "sub" / "real.ini";
    fs::create_directories(Target.parent_path());
    // The link's text is relative, so it counts from the link's folder and not from the test's
    // working directory.
    fs::create_symlink("sub/real.ini", Link);
    std::string Error;
    ASSERT_TRUE(platform::WriteFileAtomically(Link, "made", Error)) << Error;
    EXPECT_TRUE(fs::is_symlink(Link));
    EXPECT_EQ(ReadAll(Target), "made");

    // The folder stays writable, so a rename could still replace the file; the refusal has to come
    // from the file's own mode. The message names the link the caller gave, not the file behind
    // it.
    chmod(Target.c_str(), 0444);
    EXPECT_FALSE(platform::WriteFileAtomically(Link, "new", Error));
    EXPECT_EQ(Error, "Can not write " + Link.string() + ": Permission denied");
    EXPECT_EQ(ReadAll(Target), "made");
    EXPECT_EQ(std::distance(fs::directory_iterator(Target.parent_path()), {}), 1);
}

}  // namespace
