#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "uSettings.h"

namespace fs = std::filesystem;

namespace {

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        FFolder = fs::temp_directory_path() /
                  ("tarvik-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    std::string Path() const { return (FFolder / "tarvik.ini").string(); }
    void Store(const std::string& Text) const { std::ofstream(Path()) << Text; }
    std::string Stored() const {
        std::ostringstream Text;
        Text << std::ifstream(Path()).rdbuf();
        return Text.str();
    }

    fs::path FFolder;
};

const TSettingsValues Example{.Output = 0,
                              .SourceOut = 2,
                              .Input = 1,
                              .SourceIn = 0,
                              .IdBits = 1,
                              .IdSampling = 2,
                              .RefResistor = 10,
                              .Swap = false,
                              .RunMode = 1};

TEST_F(SettingsFile, ANewFileHoldsTheNineKeysInOrder) {
    TSettingsFile Settings(Path());
    ASSERT_TRUE(Settings.Write(Example));
    EXPECT_EQ(Stored(),
              "[Tarvik]\nOutput=0\nSourceOut=2\nInput=1\nSourceIn=0\nIdBits=1\nIdSampling=2\n"
              "Reference resistor=10\nSwap L<->R=0\nRun mode=1\n");
}

TEST_F(SettingsFile, AMissingFileReadsTheValuesInUse) {
    const TSettingsFile Settings(Path());
    EXPECT_EQ(Settings.ReadOutput(3), 3);
    EXPECT_EQ(Settings.ReadSourceOut(4), 4);
    EXPECT_EQ(Settings.ReadInput(5), 5);
    EXPECT_EQ(Settings.ReadSourceIn(6), 6);
    EXPECT_EQ(Settings.ReadRefResistor(4.7), 4.7);
    EXPECT_TRUE(Settings.ReadSwap(true));
    EXPECT_EQ(Settings.ReadIdBits(1), 1);
    EXPECT_EQ(Settings.ReadIdSampling(2), 2);
    EXPECT_FALSE(fs::exists(Path()));
}

TEST_F(SettingsFile, StoredValuesWithTheirEdgeCases) {
    Store(
        "[tarvik]\noutput=0x1\nSourceOut=3\nINPUT=-2\nSourceIn=-1\nIdBits=7\nIdSampling=4\n"
        "Reference resistor=abc\nSwap L<->R=2\nRun mode=1\n");
    const TSettingsFile Settings(Path());
    EXPECT_EQ(Settings.ReadOutput(0), 1) << "hexadecimal, names without regard to case";
    EXPECT_EQ(Settings.ReadSourceOut(0), 3);
    EXPECT_EQ(Settings.ReadInput(5), 5) << "a negative device index is not passed on";
    EXPECT_EQ(Settings.ReadSourceIn(0), -1) << "the chain decides about source lines";
    EXPECT_EQ(Settings.ReadIdBits(1), 1) << "outside the list: the device's choice stays";
    EXPECT_EQ(Settings.ReadIdSampling(2), 4);
    EXPECT_EQ(Settings.ReadRefResistor(4.7), 4.7) << "not a number: the resistor in use stays";
    EXPECT_TRUE(Settings.ReadSwap(false)) << "any non-zero value is true";
}

TEST_F(SettingsFile, UnreadableValuesReadAsTheValuesInUse) {
    Store("[Tarvik]\nOutput=\nSourceOut=1.5\nIdSampling=six\nReference resistor=4,7\nSwap L<->R=yes\n");
    const TSettingsFile Settings(Path());
    EXPECT_EQ(Settings.ReadOutput(2), 2);
    EXPECT_EQ(Settings.ReadSourceOut(0), 0);
    EXPECT_EQ(Settings.ReadIdSampling(3), 3);
    EXPECT_EQ(Settings.ReadRefResistor(10), 10);
    EXPECT_FALSE(Settings.ReadSwap(false));
}

TEST_F(SettingsFile, OtherSectionsKeysAndCommentsSurviveAWrite) {
    Store(
        "; kept comment\n[Other]\nA=1\n\n[TARVIK]\nExtra=keep\nOUTPUT=5\nReference "
        "Resistor=47\n\n[Last]\nB=2\n");
    TSettingsFile Settings(Path());
    ASSERT_TRUE(Settings.Write(Example));

    const std::string Text = Stored();
    EXPECT_NE(Text.find("; kept comment"), std::string::npos);
    const TIniFile Ini(Path());
    EXPECT_EQ(Ini.ReadString("Other", "A"), "1");
    EXPECT_EQ(Ini.ReadString("Last", "B"), "2");
    EXPECT_EQ(Ini.ReadString("Tarvik", "Extra"), "keep");
    EXPECT_EQ(Settings.ReadOutput(-1), 0);
    EXPECT_EQ(Settings.ReadRefResistor(0), 10);
    // The existing section and keys were written in place, not added again.
    EXPECT_EQ(Text.find("[Tarvik]"), std::string::npos);
    EXPECT_EQ(Text.find("Output="), std::string::npos);
    EXPECT_NE(Text.find("OUTPUT=0"), std::string::npos);
}

TEST_F(SettingsFile, ARealKeepsFifteenDigitsAndTheDecimalPoint) {
    TSettingsFile Settings(Path());
    TSettingsValues Values = Example;
    Values.RefResistor = 4.7;
    ASSERT_TRUE(Settings.Write(Values));
    EXPECT_NE(Stored().find("Reference resistor=4.7\n"), std::string::npos);
    Values.RefResistor = 1.0 / 3;
    ASSERT_TRUE(Settings.Write(Values));
    EXPECT_NE(Stored().find("Reference resistor=0.333333333333333\n"), std::string::npos);
    EXPECT_DOUBLE_EQ(Settings.ReadRefResistor(0), 0.333333333333333);
}

TEST_F(SettingsFile, TheBenchComponentHasASectionOfItsOwn) {
    TSettingsFile Settings(Path());
    EXPECT_EQ(Settings.ReadBenchComponent("1mH"), "1mH");
    ASSERT_TRUE(Settings.Write(Example));
    ASSERT_TRUE(Settings.WriteBenchComponent("1kohm||100nF"));
    const std::string Text = Stored();
    EXPECT_LT(Text.find("Run mode=1\n"), Text.find("[VirtualBench]\nComponent=1kohm||100nF\n"));
    EXPECT_EQ(Settings.ReadBenchComponent("1mH"), "1kohm||100nF");

    Store("[virtualbench]\ncomponent=\n");
    EXPECT_EQ(Settings.ReadBenchComponent("1mH"), "1mH") << "an empty value reads as the component in use";

    EXPECT_TRUE(Settings.ReadBenchFixture(true));
    ASSERT_TRUE(Settings.WriteBenchFixture(true));
    EXPECT_NE(Stored().find("Fixture=1\n"), std::string::npos);
    EXPECT_TRUE(Settings.ReadBenchFixture(false));
    Store("[VirtualBench]\nFixture=yes please\n");
    EXPECT_FALSE(Settings.ReadBenchFixture(false)) << "an unreadable value reads as the switch in use";
}

TEST_F(SettingsFile, AWriteTheFileRefusesFails) {
    TSettingsFile InMissingFolder((FFolder / "missing" / "tarvik.ini").string());
    EXPECT_FALSE(InMissingFolder.Write(Example));

    // A path that exists but cannot be read as a file is not overwritten.
    fs::create_directory(Path());
    TSettingsFile OnAFolder(Path());
    EXPECT_FALSE(OnAFolder.Write(Example));
    EXPECT_TRUE(fs::is_directory(Path()));
    EXPECT_EQ(OnAFolder.ReadOutput(7), 7);
}

}  // namespace
