#include <gtest/gtest.h>

#include "uAboutText.h"

TEST(AboutText, NamesTheVersionTheLicenceAndEachPlace) {
    const std::string Text = AboutText({"/home/u/.config/tarvik/tarvik.ini",
                                        "/home/u/.config/tarvik/tarvik.txt", "/home/u/.local/share/tarvik/"});
    EXPECT_TRUE(Text.starts_with(std::string("Tarvik ") + TARVIK_VERSION + "\n")) << Text;
    EXPECT_NE(Text.find("GPL-3.0-or-later"), std::string::npos);
    EXPECT_NE(Text.find("\nSettings: /home/u/.config/tarvik/tarvik.ini\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("\nMixer description: /home/u/.config/tarvik/tarvik.txt\n"), std::string::npos)
        << Text;
    EXPECT_NE(Text.find("\nCalibrations: /home/u/.local/share/tarvik/\n"), std::string::npos) << Text;
}
