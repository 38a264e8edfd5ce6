#include "uEchoText.h"

namespace {

std::string HexEscape(unsigned char Byte) {
    constexpr char Hex[] = "0123456789ABCDEF";
    return {'\\', 'x', Hex[Byte >> 4], Hex[Byte & 0xf]};
}

// How a byte that begins a character is shown: itself, or its escape.
std::string Shown(unsigned char Byte) {
    switch (Byte) {
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
    }
    // A byte that cannot begin a UTF-8 character (a continuation byte out of
    // place, 0xF8 and above) is escaped too.
    const bool Printable = (Byte >= 0x20 && Byte < 0x7f) || (Byte >= 0xc0 && Byte < 0xf8);
    return Printable ? std::string(1, static_cast<char>(Byte)) : HexEscape(Byte);
}

// The continuation bytes a UTF-8 lead byte announces.
int ContinuationsAfter(unsigned char Byte) {
    if (Byte >= 0xf0) return 3;
    if (Byte >= 0xe0) return 2;
    return Byte >= 0xc0 ? 1 : 0;
}

constexpr bool IsContinuation(unsigned char Byte) { return (Byte & 0xc0) == 0x80; }

}  // namespace

std::string EchoText(std::string_view Text) {
    std::string Result;
    std::size_t Characters = 0;
    int Continuations = 0;  // still to come of the character begun
    for (const char Char : Text) {
        const auto Byte = static_cast<unsigned char>(Char);
        if (Continuations > 0 && IsContinuation(Byte)) {
            --Continuations;
            Result += Char;
            continue;
        }
        const std::string Piece = Shown(Byte);
        if (Characters + Piece.size() > MaxEchoCharacters) return Result + "...";
        Characters += Piece.size();
        Continuations = Piece.size() == 1 ? ContinuationsAfter(Byte) : 0;
        Result += Piece;
    }
    return Result;
}
