#include <gtest/gtest.h>

#include <string>

#include "uEchoText.h"

namespace {

std::string Repeated(const std::string& Piece, int Times) {
    std::string Text;
    for (int i = 0; i < Times; ++i) Text += Piece;
    return Text;
}

TEST(EchoText, ControlBytesAreEscapedAndLongTextsCut) {
    using namespace std::string_literals;
    const struct {
        std::string Text;
        std::string Shown;
    } Cases[] = {
        {"10 kohm", "10 kohm"},
        {"", ""},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"nul\0byte"s, "nul\\x00byte"},
        {"\x1b[2J\x7f", "\\x1B[2J\\x7F"},
        {"1 M\u03a9 \u00b5F", "1 M\u03a9 \u00b5F"},  // UTF-8 is shown as it is
        {"\x80\xff", "\\x80\\xFF"},                  // bytes that begin no character are not
        {std::string(80, 'x'), std::string(80, 'x')},
        {std::string(81, 'x'), std::string(80, 'x') + "..."},
        {std::string(10'000'000, 'x'), std::string(80, 'x') + "..."},
        // An escape takes its room; a character of two bytes counts as one
        // and is never split.
        {std::string(79, 'x') + "\n", std::string(79, 'x') + "..."},
        {std::string(79, 'x') + "\u03a9\u03a9", std::string(79, 'x') + "\u03a9..."},
        {std::string(100, '\0'), Repeated("\\x00", 20) + "..."},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(EchoText(Case.Text), Case.Shown) << Case.Text.substr(0, 100);
        EXPECT_LE(EchoText(Case.Text).size(), 2 * MaxEchoCharacters + 3);
    }
}

}  // namespace
