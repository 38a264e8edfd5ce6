#include "uIniText.h"

#include <algorithm>
#include <cstddef>

namespace {

// A carriage return is a blank wherever it stands: one before '\n' ends
// the line (CRLF), and one elsewhere could not be told from that on reading.
bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r'; }

std::string_view Trimmed(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
    return Text;
}

char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

bool SameName(std::string_view A, std::string_view B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) { return Lower(X) == Lower(Y); });
}

bool HasLineBreak(std::string_view Text) { return Text.find('\n') != std::string_view::npos; }

enum class TLineKind { Other, Section, Key };

// One line of the text: where it lies and what it is.
struct TLine {
    std::size_t Begin = 0;  // first byte
    std::size_t End = 0;    // end of the content: before "\r\n" or "\n"
    std::size_t Next = 0;   // first byte of the next line
    TLineKind Kind = TLineKind::Other;
    std::string_view Name;    // the section's or the key's name
    std::size_t ValueAt = 0;  // Key: the first byte after '='
};

TLine LineAt(const std::string& Text, std::size_t Begin) {
    TLine Line;
    Line.Begin = Begin;
    const std::size_t Break = Text.find('\n', Begin);
    Line.Next = Break == std::string::npos ? Text.size() : Break + 1;
    Line.End = Break == std::string::npos ? Text.size() : Break;
    if (Line.End > Begin && Text[Line.End - 1] == '\r') --Line.End;
    const std::string_view Content = Trimmed(std::string_view(Text).substr(Begin, Line.End - Begin));
    if (Content.empty() || Content.front() == ';' || Content.front() == '#') return Line;
    if (Content.front() == '[') {
        const std::size_t Close = Content.find(']');
        if (Close != std::string_view::npos) {
            Line.Kind = TLineKind::Section;
            Line.Name = Trimmed(Content.substr(1, Close - 1));
        }
        return Line;
    }
    const std::size_t Equals = Content.find('=');
    // "=value" names no key.
    if (Equals == std::string_view::npos || Trimmed(Content.substr(0, Equals)).empty()) return Line;
    Line.Kind = TLineKind::Key;
    Line.Name = Trimmed(Content.substr(0, Equals));
    Line.ValueAt = static_cast<std::size_t>(Content.data() - Text.data()) + Equals + 1;
    return Line;
}

// Where a section lies: its header line (none for the unnamed section at
// the start), the key looked for, and where a new key goes.
struct TFound {
    bool Section = false;
    std::optional<TLine> Key;
    std::size_t InsertAt = 0;       // after the section's last non-blank line
    bool InsertNeedsBreak = false;  // that line has no line ending
    std::string_view LineEnding = "\n";
};

TFound Find(const std::string& Text, std::string_view Section, std::string_view Key) {
    TFound Found;
    bool Inside = Section.empty();
    Found.Section = Inside;
    for (std::size_t At = 0; At < Text.size();) {
        const TLine Line = LineAt(Text, At);
        At = Line.Next;
        if (Line.Kind == TLineKind::Section) {
            if (Inside) break;
            Inside = Found.Section = SameName(Line.Name, Section);
        } else if (!Inside || Line.Begin == Line.End ||
                   Trimmed(std::string_view(Text).substr(Line.Begin, Line.End - Line.Begin)).empty()) {
            continue;
        } else if (Line.Kind == TLineKind::Key && !Found.Key && SameName(Line.Name, Key)) {
            Found.Key = Line;
        }
        if (!Inside) continue;
        Found.InsertAt = Line.Next;
        const bool Ended = Text[Line.Next - 1] == '\n';
        Found.InsertNeedsBreak = !Ended;
        Found.LineEnding =
            Ended && Line.Next >= 2 + Line.Begin && Text[Line.Next - 2] == '\r' ? "\r\n" : "\n";
    }
    return Found;
}

}  // namespace

std::optional<std::string> TIniText::Get(std::string_view Section, std::string_view Key) const {
    const TFound Found = Find(FText, Section, Key);
    if (!Found.Key) return std::nullopt;
    return std::string(
        Trimmed(std::string_view(FText).substr(Found.Key->ValueAt, Found.Key->End - Found.Key->ValueAt)));
}

bool TIniText::Set(std::string_view Section, std::string_view Key, std::string_view Value) {
    const auto Unreadable = [](std::string_view Name, char Ends) {
        return HasLineBreak(Name) || Name != Trimmed(Name) || Name.find(Ends) != std::string_view::npos;
    };
    if (Unreadable(Section, ']') || Key.empty() || Unreadable(Key, '=') || HasLineBreak(Value) ||
        Key.front() == '[' || Key.front() == ';' || Key.front() == '#')
        return false;
    const TFound Found = Find(FText, Section, Key);
    if (Found.Key) {
        // The blanks around the old value stay.
        std::size_t Start = Found.Key->ValueAt, Stop = Found.Key->End;
        while (Start < Stop && IsBlank(FText[Start])) ++Start;
        while (Stop > Start && IsBlank(FText[Stop - 1])) --Stop;
        FText.replace(Start, Stop - Start, Value);
        return true;
    }
    const std::string Line = std::string(Key) + "=" + std::string(Value);
    if (Found.Section) {
        const std::string Break(Found.LineEnding);
        FText.insert(Found.InsertAt, Found.InsertNeedsBreak ? Break + Line : Line + Break);
        return true;
    }
    if (!FText.empty() && FText.back() != '\n') FText += '\n';
    if (!FText.empty()) FText += '\n';
    FText += "[" + std::string(Section) + "]\n" + Line + "\n";
    return true;
}
