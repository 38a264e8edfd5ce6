/*
 * Runs the shared table of resistance texts through two readers, ParseReferenceResistance directly
 * and TSettingsFile::ReadRefResistor through a file written for each case, so that the two can't
 * drift apart in what they take or in the words of a refusal.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "uResistanceCases.h"
#include "uResistanceText.h"
#include "uSettings.h"

namespace {

TEST(ResistanceText, TheRuleTakesAndRefusesEachCase) {
    for (const TResistanceCase& Case : ResistanceCases()) {
        SCOPED_TRACE(Case.Text);
        std::string Fault;
        const auto Ohms = ParseReferenceResistance(Case.Text, Fault);
        if (Case.Fault.empty()) {
            ASSERT_TRUE(Ohms.has_value()) << Fault;
            EXPECT_DOUBLE_EQ(*Ohms, Case.Ohms);
        } else {
            EXPECT_FALSE(Ohms.has_value());
            EXPECT_EQ(Fault, Case.Fault);
        }
    }
}

// The settings file's value goes through the same rule: a refused one keeps
// the default and says why.
TEST(ResistanceText, TheSettingsFileReadsEachCaseAlike) {
    // The process id keeps test programs that run at the same time from writing each other's file.
    const auto Path =
        std::filesystem::temp_directory_path() / ("tarvik-resistance-" + std::to_string(::getpid()) + ".ini");
    for (const TResistanceCase& Case : ResistanceCases()) {
        SCOPED_TRACE(Case.Text);
        std::ofstream(Path, std::ios::binary) << "[Tarvik]\nReference resistor=" << Case.Text << "\n";
        const TStoredResistor Stored = TSettingsFile(Path.string()).ReadRefResistor(22);
        EXPECT_EQ(Stored.Usable, Case.Fault.empty());
        // 22 is no case's own value, so a result of 22 can only be the value in use that was
        // passed in.
        EXPECT_DOUBLE_EQ(Stored.Value, Case.Fault.empty() ? Case.Ohms : 22);
        EXPECT_EQ(Stored.Fault, Case.Fault);
        EXPECT_EQ(Stored.Text, Case.Fault.empty() ? "" : Case.Text);
    }
    std::filesystem::remove(Path);
}

}  // namespace
