// The journal's files are regular files: a pipe or a device at a journal's
// path is neither waited on nor replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "uAlsaMixerJournal.h"

using namespace platform::alsa;

// Puts a named pipe, then a character device, where the journal would write its own file and where
// it would look for one left by another process. Keep must fail, RestoreAbandoned must hand out
// nothing, and both nodes must still have their type afterwards.
TEST(AlsaMixerJournalPath, APipeOrADeviceAtAJournalsPathIsLeftAlone) {
    const struct {
        const char* Name;
        mode_t Type;
    } Cases[] = {{"named pipe", S_IFIFO}, {"device", S_IFCHR}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const auto Dir = std::filesystem::path(testing::TempDir()) / "tarvik-journal-path";
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        // Named after the running process, this is the path Keep uses; the one with pid 1 is there
        // for RestoreAbandoned to find.
        const auto Own = Dir / ("mixer-journal." + std::to_string(getpid()));
        const auto Other = Dir / "mixer-journal.1";
        // The device number matters for the character device only; a pipe ignores it.
        if (mknod(Own.c_str(), Case.Type | 0666, makedev(1, 3)) != 0) continue;  // no device without root
        ASSERT_EQ(mknod(Other.c_str(), Case.Type | 0666, makedev(1, 3)), 0);
        TMixerJournal Journal(Dir);
        EXPECT_FALSE(Journal.Keep("tarvik_card", {{3, {"PCM Volume", {225, 195}}}}));
        bool Restored = false;
        EXPECT_FALSE(
            Journal.RestoreAbandoned([&](const std::string&, const TJournalEntries&) { Restored = true; }));
        EXPECT_FALSE(Restored);
        const auto Made =
            Case.Type == S_IFIFO ? std::filesystem::file_type::fifo : std::filesystem::file_type::character;
        // Asking for the status does not open the file, so a pipe cannot block here.
        EXPECT_EQ(std::filesystem::status(Own).type(), Made);
        EXPECT_EQ(std::filesystem::status(Other).type(), Made);
        std::filesystem::remove_all(Dir);
    }
}
