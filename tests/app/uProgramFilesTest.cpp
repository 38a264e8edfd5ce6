#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "uProgramFiles.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object.
class TEnvironmentValue {
  public:
    TEnvironmentValue(const char* Name, const std::string& Value) : FName(Name) {
        if (const char* Old = getenv(Name)) FOld = Old;
        setenv(Name, Value.c_str(), 1);
    }
    ~TEnvironmentValue() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

  private:
    const char* FName;
    std::optional<std::string> FOld;
};

class ProgramFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        FFolder =
            fs::temp_directory_path() /
            ("tarvik-files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(FFolder);
        fs::create_directories(FFolder / "bin");
    }
    void TearDown() override { fs::remove_all(FFolder); }

    fs::path FFolder;
};

TEST_F(ProgramFiles, BesideAnExecutableInAWritableFolder) {
    const std::string Executable = (FFolder / "bin" / "tarvik").string();
    EXPECT_EQ(ProgramFilePath(Executable, ".ini"), (FFolder / "bin" / "tarvik.ini").string());
    EXPECT_EQ(ProgramFilePath(Executable, ".txt"), (FFolder / "bin" / "tarvik.txt").string());
}

TEST_F(ProgramFiles, InTheConfigurationFolderOtherwise) {
    const std::string Elsewhere = (FFolder / "no-such-folder" / "tarvik").string();
    {
        const TEnvironmentValue Xdg("XDG_CONFIG_HOME", (FFolder / "config").string());
        EXPECT_EQ(ProgramFilePath(Elsewhere, ".ini"),
                  (FFolder / "config" / "tarvik" / "tarvik.ini").string());
        EXPECT_TRUE(fs::is_directory(FFolder / "config" / "tarvik"));
    }
    {
        // A relative $XDG_CONFIG_HOME is ignored.
        const TEnvironmentValue Xdg("XDG_CONFIG_HOME", "relative");
        const TEnvironmentValue Home("HOME", (FFolder / "home").string());
        EXPECT_EQ(ProgramFilePath(Elsewhere, ".ini"),
                  (FFolder / "home" / ".config" / "tarvik" / "tarvik.ini").string());
    }
}

TEST_F(ProgramFiles, DataInTheUsersDataFolder) {
    {
        const TEnvironmentValue Xdg("XDG_DATA_HOME", (FFolder / "data").string());
        EXPECT_EQ(ProgramDataFolder("tarvik"), (FFolder / "data" / "tarvik").string() + "/");
    }
    {
        const TEnvironmentValue Xdg("XDG_DATA_HOME", "relative");
        const TEnvironmentValue Home("HOME", (FFolder / "home").string());
        EXPECT_EQ(ProgramDataFolder("tarvik"),
                  (FFolder / "home" / ".local" / "share" / "tarvik").string() + "/");
        EXPECT_FALSE(fs::exists(FFolder / "home"));
    }
}

TEST_F(ProgramFiles, TheCalibrationFileIsSharedBesideTheExecutablesOrInTheDataFolder) {
    for (const char* Program : {"tarvik", "tarvik-cli"})
        EXPECT_EQ(CalibrationFilePath((FFolder / "bin" / Program).string()),
                  (FFolder / "bin" / "tarvik-calibrations.ini").string());
    const std::string Elsewhere = (FFolder / "no-such-folder" / "tarvik-cli").string();
    {
        const TEnvironmentValue Xdg("XDG_DATA_HOME", (FFolder / "data").string());
        EXPECT_EQ(CalibrationFilePath(Elsewhere),
                  (FFolder / "data" / "tarvik" / "tarvik-calibrations.ini").string());
    }
    {
        const TEnvironmentValue Xdg("XDG_DATA_HOME", "relative");
        const TEnvironmentValue Home("HOME", (FFolder / "home").string());
        EXPECT_EQ(CalibrationFilePath(Elsewhere),
                  (FFolder / "home" / ".local" / "share" / "tarvik" / "tarvik-calibrations.ini").string());
    }
}

}  // namespace
