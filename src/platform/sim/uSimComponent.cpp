#include "uSimComponent.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <numbers>
#include <string_view>

namespace platform::sim {

class TSimComponent::TParser {
  public:
    explicit TParser(const std::string& Text) : FText(Text) {}

    // A valid beginning is not enough: "1mH 2" parses as 1 mH and is then refused because text
    // remains.
    bool Read(TNode& Root, std::string& Reason) {
        SkipSpaces();
        const bool Ok = Series(Root) && (SkipSpaces(), FPos == FText.size() ||
                                                           Fail("'+', '||' or the end of the text expected"));
        Reason = FReason;
        return Ok;
    }

  private:
    bool Series(TNode& Node) {
        TNode Part{};
        if (!Parallel(Part)) return false;
        Node = {TKind::Series, 0, {std::move(Part)}};
        while (Accept("+")) {
            if (!Parallel(Part)) return false;
            Node.Parts.push_back(std::move(Part));
        }
        if (Node.Parts.size() == 1) Node = TNode(std::move(Node.Parts.front()));
        return true;
    }

    bool Parallel(TNode& Node) {
        TNode Part{};
        if (!Factor(Part)) return false;
        Node = {TKind::Parallel, 0, {std::move(Part)}};
        while (Accept("||")) {
            if (!Factor(Part)) return false;
            Node.Parts.push_back(std::move(Part));
        }
        if (Node.Parts.size() == 1) Node = TNode(std::move(Node.Parts.front()));
        return true;
    }

    bool Factor(TNode& Node) {
        if (Accept("speaker(")) return Speaker(Node);
        if (Accept("core(")) return Core(Node);
        if (Accept("(")) {
            if (++FDepth > MaxDepth) {
                --FPos;  // at the parenthesis
                return Fail("more than " + std::to_string(MaxDepth) + " parentheses open");
            }
            if (!Series(Node)) return false;
            --FDepth;
            return Accept(")") || Fail("')' expected");
        }
        return Value(Node);
    }

    bool Value(TNode& Node) {
        SkipSpaces();
        const std::size_t Start = FPos;
        long double Magnitude = 0;
        if (!Number(Magnitude)) return false;
        SkipSpaces();
        long double Scale = 1;
        // A leading letter may be the unit itself ("1F") or a prefix ("1mH").
        if (!Unit(Node.Kind) && !(Prefix(Scale) && Unit(Node.Kind)))
            return Fail("a unit expected (H, F or ohm)");
        Node.Value = Magnitude * Scale;
        Node.Parts.clear();
        if (Node.Value < 0) return FailAt(Start, "a part's value must be 0 or above");
        return InRange(Node.Value) || FailAt(Start, "a value beyond what the bench computes with");
    }

    // A value the bench can compute with: a double neither infinite (1e999)
    // nor lost below the smallest (1e-999), which would make the part an open
    // or a short it was not given as.
    static bool InRange(long double Value) {
        return Value == 0 ||
               (Value >= std::numeric_limits<double>::min() && Value <= std::numeric_limits<double>::max());
    }

    // A number, negative ones too: the caller judges the sign and says why
    // it is refused ('+' is the series operator, never a sign).
    bool Number(long double& Magnitude) {
        SkipSpaces();
        const std::size_t Start = FPos;
        const bool Negative = FPos < FText.size() && Char() == '-';
        if (Negative) ++FPos;
        const std::size_t Digits = FPos;
        while (FPos < FText.size() && (std::isdigit(Char()) || Char() == '.')) ++FPos;
        if (FPos < FText.size() && (Char() == 'e' || Char() == 'E')) {
            std::size_t Exponent = FPos + 1;
            if (Exponent < FText.size() && (FText[Exponent] == '+' || FText[Exponent] == '-')) ++Exponent;
            if (Exponent < FText.size() && std::isdigit(static_cast<unsigned char>(FText[Exponent]))) {
                FPos = Exponent;
                while (FPos < FText.size() && std::isdigit(Char())) ++FPos;
            }
        }
        // from_chars, not strtold: the GUI runs under the user's locale.
        const char* First = FText.data() + Digits;
        const char* Last = FText.data() + FPos;
        const auto [End, Status] = std::from_chars(First, Last, Magnitude);
        if (First == Last || End != Last) {
            FPos = Start;
            return Fail("a number expected");
        }
        // Out of even long double's range (1e5000): beyond any bench value.
        if (Status != std::errc()) return FailAt(Start, "a value beyond what the bench computes with");
        if (Negative) Magnitude = -Magnitude;
        return true;
    }

    // One key of a part written as name(key=value, ...): its name and the
    // unit its value may carry ("" for none).
    struct TKey {
        const char* Key;
        const char* Unit;
    };

    // The keys and values of Part, up to its ')': each key at most once,
    // each value with its unit alone or after a prefix (both optional),
    // above 0 for the keys in Required, otherwise 0 or above, and within what
    // the bench computes with; then each key of Required given.
    template <std::size_t Count>
    bool KeyValues(const char* Part, const TKey (&Keys)[Count], std::initializer_list<std::size_t> Required,
                   long double (&Values)[Count], bool (&Given)[Count]) {
        const auto IsRequired = [&](std::size_t Key) {
            return std::find(Required.begin(), Required.end(), Key) != Required.end();
        };
        do {
            SkipSpaces();
            std::size_t Key = 0;
            while (Key < Count && !Accept(Keys[Key].Key)) ++Key;
            if (Key == Count) {
                std::string List;
                for (const TKey& Each : Keys) List += (List.empty() ? "" : ", ") + std::string(Each.Key);
                return Fail(std::string("a ") + Part + " key expected (" + List + ")");
            }
            if (Given[Key]) return Fail(std::string("\"") + Keys[Key].Key + "\" given twice");
            if (!Accept("=")) return Fail("'=' expected");
            SkipSpaces();
            const std::size_t Start = FPos;
            long double Magnitude = 0;
            if (!Number(Magnitude)) return false;
            SkipSpaces();
            long double Scale = 1;
            const auto AcceptUnit = [&] {
                const std::string_view Unit = Keys[Key].Unit;
                return !Unit.empty() && (Accept(Keys[Key].Unit) || (Unit == "ohm" && Accept("\u03a9")));
            };
            if (!AcceptUnit() && Prefix(Scale)) AcceptUnit();
            Values[Key] = Magnitude * Scale;
            Given[Key] = true;
            if (IsRequired(Key) && !(Values[Key] > 0))
                return FailAt(Start, std::string(Keys[Key].Key) + " must be above 0");
            if (Values[Key] < 0) return FailAt(Start, std::string(Keys[Key].Key) + " must be 0 or above");
            if (!InRange(Values[Key])) return FailAt(Start, "a value beyond what the bench computes with");
        } while (Accept(","));
        if (!Accept(")")) return Fail("',' or ')' expected");
        for (std::size_t Key : Required)
            if (!Given[Key]) return Fail(std::string("the ") + Part + " needs \"" + Keys[Key].Key + "\"");
        return true;
    }

    // speaker(re=…, le=…, fs=…, qms=…, qes=…[, l2=…, r2=…]): the driver's
    // voice coil (Re in series with Le, and with L2 ∥ R2 when given) in
    // series with its motional impedance, the parallel Res ∥ Lces ∥ Cmes of
    // the electro-mechanical model: Res = Re·Qms/Qes, Lces = Res/(ωs·Qms),
    // Cmes = Qms/(ωs·Res). Each value may carry its unit (ohm, H, Hz) and a
    // prefix; re, fs, qms and qes are required and must be above 0, le, l2
    // and r2 0 or above.
    bool Speaker(TNode& Node) {
        static const TKey Keys[] = {{"re", "ohm"}, {"le", "H"}, {"fs", "Hz"}, {"qms", ""},
                                    {"qes", ""},   {"l2", "H"}, {"r2", "ohm"}};
        long double Values[std::size(Keys)] = {};
        bool Given[std::size(Keys)] = {};
        if (!KeyValues("speaker", Keys, {0, 2, 3, 4}, Values, Given)) return false;
        if (Given[5] != Given[6]) return Fail("the speaker needs both l2 and r2, or neither");
        const long double Re = Values[0], Le = Values[1], Fs = Values[2], Qms = Values[3], Qes = Values[4];
        const long double OmegaS = 2 * std::numbers::pi_v<long double> * Fs;
        const long double Res = Re * Qms / Qes;
        const TNode Motional{TKind::Parallel,
                             0,
                             {{TKind::Resistor, Res, {}},
                              {TKind::Inductor, Res / (OmegaS * Qms), {}},
                              {TKind::Capacitor, Qms / (OmegaS * Res), {}}}};
        Node = {TKind::Series, 0, {{TKind::Resistor, Re, {}}, {TKind::Inductor, Le, {}}}};
        if (Given[5])
            Node.Parts.push_back(
                {TKind::Parallel, 0, {{TKind::Inductor, Values[5], {}}, {TKind::Resistor, Values[6], {}}}});
        Node.Parts.push_back(Motional);
        return true;
    }

    // core(l=…, isat=…): an inductor on a saturating core, l at no current,
    // falling with the rms current I through the part as l / (1 + (I/isat)²).
    // Both are required and must be above 0.
    bool Core(TNode& Node) {
        static const TKey Keys[] = {{"l", "H"}, {"isat", "A"}};
        long double Values[std::size(Keys)] = {};
        bool Given[std::size(Keys)] = {};
        if (!KeyValues("core", Keys, {0, 1}, Values, Given)) return false;
        Node = {TKind::Core, Values[0], {}};
        Node.Saturation = Values[1];
        return true;
    }

    bool Prefix(long double& Scale) {
        // Both Unicode characters that look like a micro sign are listed, as keyboards and fonts
        // differ in which one they produce. Case matters: "m" is a thousandth, "M" a million.
        static const struct {
            const char* Text;
            long double Scale;
        } Prefixes[] = {{"p", 1e-12L},     {"n", 1e-9L}, {"u", 1e-6L}, {"\u00b5", 1e-6L},
                        {"\u03bc", 1e-6L}, {"m", 1e-3L}, {"k", 1e3L},  {"M", 1e6L}};
        for (const auto& P : Prefixes)
            if (FText.compare(FPos, std::char_traits<char>::length(P.Text), P.Text) == 0) {
                FPos += std::char_traits<char>::length(P.Text);
                Scale = P.Scale;
                return true;
            }
        return false;
    }

    bool Unit(TKind& Kind) {
        static const struct {
            const char* Text;
            TKind Kind;
        } Units[] = {{"ohm", TKind::Resistor},
                     {"Ohm", TKind::Resistor},
                     {"\u03a9", TKind::Resistor},
                     {"H", TKind::Inductor},
                     {"F", TKind::Capacitor}};
        for (const auto& U : Units)
            if (FText.compare(FPos, std::char_traits<char>::length(U.Text), U.Text) == 0) {
                FPos += std::char_traits<char>::length(U.Text);
                Kind = U.Kind;
                return true;
            }
        return false;
    }

    bool Accept(const char* Token) {
        SkipSpaces();
        const std::size_t Length = std::char_traits<char>::length(Token);
        if (FText.compare(FPos, Length, Token) != 0) return false;
        FPos += Length;
        return true;
    }

    void SkipSpaces() {
        while (FPos < FText.size() && std::isspace(Char())) ++FPos;
    }

    unsigned char Char() const { return static_cast<unsigned char>(FText[FPos]); }

    // Keeps the first reason (the innermost failure) and returns false.
    bool Fail(const std::string& What) { return FailAt(FPos, What); }
    bool FailAt(std::size_t Pos, const std::string& What) {
        if (FReason.empty()) FReason = What + " at character " + std::to_string(Pos + 1);
        return false;
    }

    const std::string& FText;
    std::size_t FPos = 0;
    int FDepth = 0;  // parentheses open at FPos
    std::string FReason;
};

bool TSimComponent::Parse(const std::string& Text, TSimComponent& Component, std::string& Error) {
    if (Text.size() > MaxTextLength) {
        Error = "Can not read the component: its text has " + std::to_string(Text.size()) +
                " characters, more than " + std::to_string(MaxTextLength) + ".";
        return false;
    }
    TNode Root{};
    std::string Reason;
    if (!TParser(Text).Read(Root, Reason)) {
        // The caller shows the text as it sees fit: it may be long or hold
        // control bytes.
        Error = "Can not read the component: " + Reason + ".";
        return false;
    }
    Component.FText = Text;
    Component.FRoot = std::move(Root);
    return true;
}

bool TSimComponent::IsOpen(std::complex<long double> Z) { return std::isinf(Z.real()); }

std::complex<long double> TSimComponent::Impedance(long double Hz, long double Current) const {
    return Impedance(FRoot, Hz, Current);
}

bool TSimComponent::Saturates() const { return Saturates(FRoot); }

bool TSimComponent::Saturates(const TNode& Node) {
    return Node.Kind == TKind::Core || std::any_of(Node.Parts.begin(), Node.Parts.end(),
                                                   [](const TNode& Part) { return Saturates(Part); });
}

std::complex<long double> TSimComponent::Impedance(const TNode& Node, long double Hz, long double Current) {
    using TZ = std::complex<long double>;
    const long double Open = std::numeric_limits<long double>::infinity();
    const long double Omega = 2 * std::numbers::pi_v<long double> * Hz;
    switch (Node.Kind) {
        case TKind::Resistor:
            return Node.Value;
        case TKind::Inductor:
            return TZ(0, Omega * Node.Value);
        case TKind::Core:
            return TZ(0,
                      Omega * Node.Value / (1 + (Current / Node.Saturation) * (Current / Node.Saturation)));
        case TKind::Capacitor:
            if (Omega * Node.Value == 0) return Open;
            return TZ(0, -1 / (Omega * Node.Value));
        case TKind::Series: {
            TZ Sum = 0;
            for (const TNode& Part : Node.Parts) {
                const TZ Z = Impedance(Part, Hz, Current);
                if (IsOpen(Z)) return Open;
                Sum += Z;
            }
            return Sum;
        }
        case TKind::Parallel: {
            TZ Admittance = 0;
            for (const TNode& Part : Node.Parts) {
                const TZ Z = Impedance(Part, Hz, Current);
                if (Z == TZ(0)) return 0;
                if (!IsOpen(Z)) Admittance += 1.0L / Z;
            }
            if (Admittance == TZ(0)) return Open;
            return 1.0L / Admittance;
        }
    }
    return Open;
}

}  // namespace platform::sim
