/*
 * Checks which path ProgramFilePath and CalibrationFilePath return for a given executable path,
 * and what they create, move or print on the way. The fixture builds a scratch folder per test and
 * points the XDG variables into it, so the user's own files are not touched. Most tests run the
 * same table of three files through a different starting state of the disk. The environment
 * belongs to the whole process, so these tests must not run in parallel threads.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "uProgramFiles.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object.
class TEnvironmentValue {
  public:
    TEnvironmentValue(const char* Name, const std::string& Value) : FName(Name) {
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* Old = getenv(Name)) FOld = Old;
        setenv(Name, Value.c_str(), 1);
    }
    ~TEnvironmentValue() {
        // A variable that was unset before is removed again, not left as an empty string.
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* FName;
    std::optional<std::string> FOld;
};

std::string ReadFile(const fs::path& Path) {
    std::ifstream File(Path);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

// A program in FFolder/bin, the user's folders in FFolder/config and
// FFolder/data.
class ProgramFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name keeps tests run as separate processes out of each other's folders;
        // remove_all clears what an aborted run left behind.
        FFolder =
            fs::temp_directory_path() /
            ("tarvik-files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(FFolder);
        fs::create_directories(FFolder / "bin");
        // Built in place: a temporary copied into the optional would put the old value back as
        // soon as it was destroyed.
        FConfig.emplace("XDG_CONFIG_HOME", (FFolder / "config").string());
        FData.emplace("XDG_DATA_HOME", (FFolder / "data").string());
    }
    void TearDown() override {
        FConfig.reset();
        FData.reset();
        fs::remove_all(FFolder);
    }

    // Gives a path only; no executable is created there.
    std::string Program(const char* Name = "tarvik") const { return (FFolder / "bin" / Name).string(); }

    fs::path FFolder;
    std::optional<TEnvironmentValue> FConfig, FData;
};

// The three files of the program "tarvik": where each goes, and its name
// beside the executable.
struct TProgramFileCase {
    const char* File;
    std::function<std::string(const std::string&)> PathFor;
    const char* Placed;  // under FFolder
    const char* Beside;  // under FFolder/bin
};

// The lambdas give both functions one signature, since only ProgramFilePath takes an extension.
// For FFolder/bin/tarvik and ".ini" the path is FFolder/config/tarvik/tarvik.ini.
const TProgramFileCase ProgramFileCases[] = {
    {"settings", [](const std::string& Exe) { return ProgramFilePath(Exe, ".ini"); },
     "config/tarvik/tarvik.ini", "tarvik.ini"},
    {"mixer description", [](const std::string& Exe) { return ProgramFilePath(Exe, ".txt"); },
     "data/tarvik/tarvik.txt", "tarvik.txt"},
    {"calibrations", [](const std::string& Exe) { return CalibrationFilePath(Exe); },
     "data/tarvik/tarvik-calibrations.ini", "tarvik-calibrations.ini"},
};

TEST_F(ProgramFiles, InTheUsersFoldersNeverBesideAWritableProgramFolder) {
    for (const TProgramFileCase& Case : ProgramFileCases) {
        EXPECT_EQ(Case.PathFor(Program()), (FFolder / Case.Placed).string()) << Case.File;
        EXPECT_TRUE(fs::is_empty(FFolder / "bin")) << Case.File;
    }
    // The settings and the description go where they are written at once.
    EXPECT_TRUE(fs::is_directory(FFolder / "config" / "tarvik"));
    EXPECT_TRUE(fs::is_directory(FFolder / "data" / "tarvik"));
}

TEST_F(ProgramFiles, APortableCopyBesideTheProgramIsUsedInPlace) {
    for (const TProgramFileCase& Case : ProgramFileCases) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // PathFor looks for it.
        std::ofstream(FFolder / "bin" / Case.Beside) << "portable";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Case.PathFor(Program()), (FFolder / "bin" / Case.Beside).string()) << Case.File;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << Case.File;
        EXPECT_FALSE(fs::exists(FFolder / Case.Placed)) << Case.File;
    }
}

TEST_F(ProgramFiles, AnOlderFileBesideABuildTreeProgramMovesOnceSayingSo) {
    // This file in the folder above bin is what sets the case apart from the portable copy, which
    // stays in place.
    std::ofstream(FFolder / "CMakeCache.txt") << "# a build tree\n";
    for (const TProgramFileCase& Case : ProgramFileCases) {
        const fs::path Older = FFolder / "bin" / Case.Beside;
        std::ofstream(Older) << "older " << Case.File;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Case.PathFor(Program()), (FFolder / Case.Placed).string()) << Case.File;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tarvik: moved " + Older.string() + " to " +
                                                                (FFolder / Case.Placed).string() +
                                                                ", where the program keeps it now.\n")
            << Case.File;
        EXPECT_FALSE(fs::exists(Older)) << Case.File;
        EXPECT_EQ(ReadFile(FFolder / Case.Placed), std::string("older ") + Case.File);

        ::testing::internal::CaptureStderr();
        // The second call finds nothing left to move and must be silent.
        EXPECT_EQ(Case.PathFor(Program()), (FFolder / Case.Placed).string()) << Case.File;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "moved twice: " << Case.File;
    }
}

TEST_F(ProgramFiles, AnOlderFileDoesNotReplaceTheOneInTheUsersFolder) {
    std::ofstream(FFolder / "CMakeCache.txt") << "# a build tree\n";
    for (const TProgramFileCase& Case : ProgramFileCases) {
        const fs::path Older = FFolder / "bin" / Case.Beside;
        // The fixture creates only bin, and ofstream does not create missing folders.
        fs::create_directories((FFolder / Case.Placed).parent_path());
        std::ofstream(FFolder / Case.Placed) << "newer";
        std::ofstream(Older) << "older";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Case.PathFor(Program()), (FFolder / Case.Placed).string()) << Case.File;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "tarvik: " + Older.string() + " is an older copy of " + (FFolder / Case.Placed).string() +
                      ", which is used; remove the older one.\n")
            << Case.File;
        // Both files keep their content: the older one is reported but neither moved nor deleted.
        EXPECT_EQ(ReadFile(FFolder / Case.Placed), "newer") << Case.File;
        EXPECT_EQ(ReadFile(Older), "older") << Case.File;
    }
}

TEST_F(ProgramFiles, ARelativeXdgFolderIsIgnored) {
    // These hide the fixture's values until the test body ends, then restore them before TearDown
    // restores the outer ones.
    const TEnvironmentValue Config("XDG_CONFIG_HOME", "relative");
    const TEnvironmentValue Data("XDG_DATA_HOME", "relative");
    // The fallback folders lie under HOME, so it is redirected too; otherwise the paths would lead
    // into the real home folder.
    const TEnvironmentValue Home("HOME", (FFolder / "home").string());
    EXPECT_EQ(ProgramFilePath(Program(), ".ini"),
              (FFolder / "home" / ".config" / "tarvik" / "tarvik.ini").string());
    EXPECT_EQ(ProgramFilePath(Program(), ".txt"),
              (FFolder / "home" / ".local" / "share" / "tarvik" / "tarvik.txt").string());
    EXPECT_EQ(CalibrationFilePath(Program()),
              (FFolder / "home" / ".local" / "share" / "tarvik" / "tarvik-calibrations.ini").string());
}

TEST_F(ProgramFiles, EachProgramHasItsOwnSettingsAndSharesTheCalibrations) {
    // Both the folder and the file name follow the executable's name, while the calibrations path
    // below is the same for both programs.
    EXPECT_EQ(ProgramFilePath(Program("tarvik-cli"), ".ini"),
              (FFolder / "config" / "tarvik-cli" / "tarvik-cli.ini").string());
    EXPECT_EQ(CalibrationFilePath(Program("tarvik-cli")), CalibrationFilePath(Program("tarvik")));
}

}  // namespace
