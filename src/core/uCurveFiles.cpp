/*
 * Turns curves into text and back. Both writers build a point's line from ShortestText, Magnitude
 * and PhaseDegrees, so its .zma and CSV figures agree. ReadZma goes the other way: it cuts the
 * text into lines, lets Numbers split a line into fields and HasDecimalComma refuse one whose
 * commas are decimal points, checks the point and turns magnitude and phase into Re and Im. It
 * fills a local list and hands it over only at the end, so a failed read leaves the caller's curve
 * as it was.
 */
#include "uCurveFiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r'; }

// The numbers at the start of Line, up to the first field that is not one.
std::vector<double> Numbers(const std::string& Line) {
    std::vector<double> Result;
    std::size_t Pos = 0;
    while (true) {
        while (Pos < Line.size() && IsSeparator(Line[Pos])) ++Pos;
        if (Pos == Line.size()) break;
        std::size_t End = Pos;
        while (End < Line.size() && !IsSeparator(Line[End])) ++End;
        double Value = 0;
        const char* First = Line.data() + Pos;
        const char* Last = Line.data() + End;
        // from_chars takes a minus sign but no plus, so "+3.5" is stepped to its first digit.
        if (*First == '+') ++First;
        const auto [Stop, Status] = std::from_chars(First, Last, Value);
        // A field must be a number to its last character: "5Hz" ends the list there, as does a
        // value too large for a double. "inf" and "nan" do parse, which is why ReadZma tests for
        // finite values.
        if (Status != std::errc() || Stop != Last) break;
        Result.push_back(Value);
        Pos = End;
    }
    return Result;
}

// A comma written for the decimal point ("20,5 6,1 -3,2" or "20,5;6,1"):
// fields that blanks, tabs or semicolons separate, one of them with a comma
// between two digits. A line of commas alone ("20,6.1,-3.2") separates its
// fields with them.
bool HasDecimalComma(const std::string& Line) {
    if (Line.find_first_of(" \t;") == std::string::npos) return false;
    std::size_t Fields = 0;
    bool DigitCommaDigit = false;
    for (std::size_t Pos = 0; Pos < Line.size();) {
        while (Pos < Line.size() && (Line[Pos] == ' ' || Line[Pos] == '\t' || Line[Pos] == ';')) ++Pos;
        if (Pos == Line.size()) break;
        const std::size_t End = std::min(Line.find_first_of(" \t;", Pos), Line.size());
        ++Fields;
        // A comma counts only between digits inside a field: in "20, 6.1, -3.2" the commas end
        // their fields, so the line passes as comma-separated.
        for (std::size_t i = Pos + 1; i + 1 < End; ++i)
            if (Line[i] == ',' && std::isdigit(static_cast<unsigned char>(Line[i - 1])) &&
                std::isdigit(static_cast<unsigned char>(Line[i + 1])))
                DigitCommaDigit = true;
        Pos = End;
    }
    return Fields > 1 && DigitCommaDigit;
}

}  // namespace

std::string ShortestText(double X) {
    if (std::isnan(X)) return "nan";
    if (std::isinf(X)) return X > 0 ? "inf" : "-inf";
    // The longest shortest form of a double, such as -2.2250738585072014e-308, has 24 characters,
    // so 32 hold it. to_chars writes no terminating zero; the string ends at the returned pointer.
    char Text[32];
    const auto End = std::to_chars(Text, Text + sizeof Text, X).ptr;
    return std::string(Text, End);
}

double Magnitude(const TSweepPoint& Point) { return static_cast<double>(std::hypot(Point.Z.Re, Point.Z.Im)); }

// atan2 keeps the quadrant, so the result spans -180 to 180: 3 + 4i ohms gives 53.13 and -3 + 4i
// gives 126.87.
double PhaseDegrees(const TSweepPoint& Point) {
    return static_cast<double>(std::atan2(Point.Z.Im, Point.Z.Re) * 180 / std::numbers::pi_v<long double>);
}

std::string CommentLines(const std::string& Mark, const std::vector<std::string>& Lines) {
    std::string Text;
    for (const std::string& Line : Lines) {
        std::size_t Start = 0;
        // The body runs at least once, so an empty line still gives a bare mark; a line break at
        // the very end adds no further line, since Start has then reached the size.
        do {
            const std::size_t End = std::min(Line.find('\n', Start), Line.size());
            Text += Mark + Line.substr(Start, End - Start) + '\n';
            Start = End + 1;
        } while (Start < Line.size());
    }
    return Text;
}

std::string ZmaText(const std::vector<TSweepPoint>& Curve, const std::vector<std::string>& Comments) {
    std::string Text = CommentLines("* ", Comments);
    for (const TSweepPoint& Point : Curve)
        Text += ShortestText(static_cast<double>(Point.Freq)) + ' ' + ShortestText(Magnitude(Point)) + ' ' +
                ShortestText(PhaseDegrees(Point)) + '\n';
    return Text;
}

bool ReadZma(const std::string& Text, std::vector<TSweepPoint>& Curve, std::string& Error) {
    std::vector<TSweepPoint> Points;
    std::size_t LineNumber = 0;
    for (std::size_t Start = 0; Start < Text.size();) {
        std::size_t End = Text.find('\n', Start);
        if (End == std::string::npos) End = Text.size();
        const std::string Line = Text.substr(Start, End - Start);
        Start = End + 1;
        ++LineNumber;
        const auto Fail = [&](const std::string& What) {
            Error = "line " + std::to_string(LineNumber) + ": " + What;
            return false;
        };
        // Read as one line, a file of CR line ends would be a single point.
        if (const auto Cr = Line.find('\r'); Cr != std::string::npos && Cr + 1 < Line.size())
            return Fail("a CR alone ends a line (an old Mac text file); lines must end in LF or CRLF");
        std::size_t First = 0;
        while (First < Line.size() && IsSeparator(Line[First])) ++First;
        if (First == Line.size() || Line[First] == '*' || Line[First] == '#' || Line[First] == ';' ||
            Line[First] == '"')
            continue;
        const std::vector<double> Fields = Numbers(Line);
        if (Fields.empty() && Points.empty()) continue;  // a header
        // Asked before the fields are used: "20,5 6,1 -3,2" splits into six numbers and would
        // otherwise pass as 20 Hz, 5 ohms and 6 degrees.
        if (HasDecimalComma(Line)) return Fail("a comma where a decimal point belongs");
        if (Fields.size() < 3) return Fail("not frequency, magnitude and phase");
        const double Hz = Fields[0], Ohms = Fields[1], Degrees = Fields[2];
        if (!(std::isfinite(Hz) && Hz > 0)) return Fail("the frequency is not a positive number");
        // Equal frequencies fail too, so a curve read here rises strictly, as the binary search in
        // CurveRatio and the slots of DecimateCurve need.
        if (!Points.empty() && !(Hz > Points.back().Freq)) return Fail("the frequency does not rise");
        if (!(std::isfinite(Ohms) && Ohms >= 0)) return Fail("the magnitude is not a number of 0 or more");
        if (!std::isfinite(Degrees)) return Fail("the phase is not a number");
        const long double Angle = Degrees * std::numbers::pi_v<long double> / 180;
        Points.push_back({Hz,
                          {Ohms * std::cos(Angle), Ohms * std::sin(Angle)},
                          std::numeric_limits<long double>::quiet_NaN()});
    }
    if (Points.empty()) {
        Error = "no impedance points (frequency, magnitude, phase per line)";
        return false;
    }
    Curve = std::move(Points);
    return true;
}

std::string CurveCsv(const std::vector<TSweepPoint>& Curve) {
    std::string Text = "freq_hz,re_ohm,im_ohm,z_abs_ohm,phase_deg,u_ohm\n";
    // U is left empty when infinite as well as when NaN, so its field holds a finite number or
    // nothing.
    for (const TSweepPoint& Point : Curve)
        Text += ShortestText(static_cast<double>(Point.Freq)) + ',' +
                ShortestText(static_cast<double>(Point.Z.Re)) + ',' +
                ShortestText(static_cast<double>(Point.Z.Im)) + ',' + ShortestText(Magnitude(Point)) + ',' +
                ShortestText(PhaseDegrees(Point)) + ',' +
                (std::isfinite(Point.U) ? ShortestText(static_cast<double>(Point.U)) : std::string()) + '\n';
    return Text;
}
