/*
 * Checks the text of the about box and the window caption against the version the build defines
 * and the three file paths passed in.
 */
#include <gtest/gtest.h>

#include "uAboutText.h"

TEST(AboutText, NamesTheVersionTheLicenceAndEachPlace) {
    const std::string Text =
        AboutText({"/home/u/.config/tarvik/tarvik.ini", "/home/u/.local/share/tarvik/tarvik.txt",
                   "/home/u/.local/share/tarvik/tarvik-calibrations.ini"});
    EXPECT_TRUE(Text.starts_with(std::string("Tarvik ") + TARVIK_VERSION + "\n")) << Text;
    EXPECT_NE(Text.find("GPL-3.0-or-later"), std::string::npos);
    // The line breaks on both sides require each place to stand on a line of its own, with nothing
    // after the path.
    EXPECT_NE(Text.find("\nSettings: /home/u/.config/tarvik/tarvik.ini\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("\nMixer description: /home/u/.local/share/tarvik/tarvik.txt\n"), std::string::npos)
        << Text;
    EXPECT_NE(Text.find("\nCalibrations: /home/u/.local/share/tarvik/tarvik-calibrations.ini\n"),
              std::string::npos)
        << Text;
}

TEST(AboutText, TheCaptionWithTheVersion) {
    EXPECT_EQ(WindowCaption(), std::string("Tarvik free 2 \u2014 ") + TARVIK_VERSION);
}
