/*
 * Shortens a formatted reading by cutting trailing zeros out of its mantissa.
 */
#include "uEngineeringText.h"

#include "uReadingFormat.h"

std::string EngineeringText(long double X, int Digits, const std::string& Unit) {
    std::string Text = FormatReadingValue(X, Unit, Digits);
    const std::size_t Blank = Text.find(' ');
    const std::size_t Point = Text.find('.');
    // Without a point in the mantissa, as in "100 Ω", the zeros count.
    if (Point == std::string::npos || Point > Blank) return Text;
    std::size_t End = Blank;
    while (Text[End - 1] == '0') --End;
    if (Text[End - 1] == '.') --End;
    return Text.erase(End, Blank - End);
}
