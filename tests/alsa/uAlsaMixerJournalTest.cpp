// The journal file of originals: kept and forgotten as the mixers change
// controls, and which journals a start restores.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "uAlsaMixerJournal.h"

using namespace platform::alsa;

namespace {

// Empties the folder at each call, so every test and every case starts without journals. The path
// is the same each time: a second call deletes what the first caller wrote.
std::filesystem::path Folder() {
    const auto Path = std::filesystem::path(testing::TempDir()) / "tarvik-journal-unit";
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
    return Path;
}

// The kernel makes a new id at each boot. It tells whether a pid in a journal can still refer to a
// running process.
std::string BootId() {
    std::ifstream In("/proc/sys/kernel/random/boot_id");
    std::string Id;
    std::getline(In, Id);
    return Id;
}

// A pid no process has: a child that has ended and been waited for.
long EndedPid() {
    // Until it is waited for, an ended child remains as a zombie and its pid still exists, so
    // waitpid must come before the pid is used.
    const pid_t Child = fork();
    if (Child == 0) _exit(0);
    waitpid(Child, nullptr, 0);
    return Child;
}

// A control line holds the id, the number of values, the values and last the name, which may
// contain spaces: "3 2 225 195 PCM Volume" is control 3 with the two values 225 and 195.
void WriteJournal(const std::filesystem::path& File, long Pid, const std::string& Boot) {
    std::ofstream(File) << "tarvik mixer journal 1\npid " << Pid << "\nboot " << Boot
                        << "\nctl tarvik_card\ncontrol 3 2 225 195 PCM Volume\n";
}

}  // namespace

TEST(AlsaMixerJournal, KeepsTheOriginalsOfThisProcessUntilTheyAreGivenBack) {
    const auto Dir = Folder();
    TMixerJournal Journal(Dir);
    const auto File = Dir / ("mixer-journal." + std::to_string(getpid()));
    ASSERT_TRUE(Journal.Keep("tarvik_card", {{3, {"PCM Volume", {225, 195}}}}));
    ASSERT_TRUE(std::filesystem::exists(File));
    ASSERT_TRUE(Journal.Keep("tarvik_loop", {{1, {"Master Volume", {65536, 65536}}}}));
    // Empty entries drop this card's section and leave the other one in place; dropping the last
    // section removes the file.
    ASSERT_TRUE(Journal.Keep("tarvik_card", {}));
    std::ifstream In(File);
    const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Text.find("tarvik_card"), std::string::npos) << Text;
    EXPECT_NE(Text.find("ctl tarvik_loop\ncontrol 1 2 65536 65536 Master Volume\n"), std::string::npos)
        << Text;
    ASSERT_TRUE(Journal.Keep("tarvik_loop", {}));
    EXPECT_FALSE(std::filesystem::exists(File));
}

// A journal of a process no longer alive is restored; it goes once every
// device took its originals back, and stays, with the reason, when one could
// not (a mixer that cannot be opened or does not answer).
TEST(AlsaMixerJournal, RestoresOnlyTheJournalsOfProcessesNoLongerAliveAndKeepsThoseNotRestored) {
    struct TCase {
        const char* Name;
        long Pid;
        std::string Boot;
        std::string Problem;  // what the restore of the device answers
        bool Tried, Removed;
    };
    const std::string NoAnswer = "the mixer \"tarvik_card\" does not answer";
    const TCase Cases[] = {
        {"ended process", EndedPid(), BootId(), "", true, true},
        {"ended process, mixer not restored", EndedPid(), BootId(), NoAnswer, true, false},
        {"live process", getppid(), BootId(), "", false, false},
        {"this process", getpid(), BootId(), "", false, false},
        {"earlier boot", getppid(), "00000000-0000-0000-0000-000000000000", "", true, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const auto Dir = Folder();
        const auto File = Dir / "mixer-journal.x";
        WriteJournal(File, Case.Pid, Case.Boot);
        // The temporary of an atomic write is no journal.
        std::ofstream(Dir / ".mixer-journal.1.Ab12Cd") << "tarvik mixer journal 1\npid 1\n";
        std::vector<std::pair<std::string, TJournalEntries>> Restored;
        const TMixerJournal::TRestored Result =
            TMixerJournal(Dir).RestoreAbandoned([&](const std::string& Ctl, const TJournalEntries& Entries) {
                Restored.emplace_back(Ctl, Entries);
                return Case.Problem;
            });
        EXPECT_EQ(Result.Any, Case.Removed);
        EXPECT_EQ(std::filesystem::exists(File), !Case.Removed);
        EXPECT_EQ(Result.Problems,
                  Case.Problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{Case.Problem});
        if (Case.Tried) {
            ASSERT_EQ(Restored.size(), 1u);
            EXPECT_EQ(Restored[0].first, "tarvik_card");
            EXPECT_EQ(Restored[0].second, (TJournalEntries{{3, {"PCM Volume", {225, 195}}}}));
        } else {
            EXPECT_TRUE(Restored.empty());
        }
    }
}
