// The component on the virtual bench, read from text: a value with an SI
// prefix (p n u µ m k M) and a unit (H, F, ohm or Ω), combined in series with
// '+' and in parallel with '||' ('||' binds tighter; parentheses group):
// "1mH", "10uF", "47ohm", "2ohm+1mH", "1kohm||100nF", "(1ohm+1mH)||1nF".
// A loudspeaker driver is a part of its own:
// "speaker(re=6.2,le=0.5mH,fs=38,qms=3.1,qes=0.42)" (see Speaker in the
// parser for its model and keys). An inductor on a saturating core is
// "core(l=1mH,isat=20mA)": l at no current, falling with the rms current I
// through the part as l / (1 + (I/isat)²).
#pragma once

#include <complex>
#include <string>
#include <vector>

namespace platform::sim {

class TSimComponent {
  public:
    // Longer texts and deeper nesting of parentheses are refused: the parser
    // and the impedance recurse once per level.
    static constexpr std::size_t MaxTextLength = 1000;
    static constexpr int MaxDepth = 50;

    // Reads Text; on failure returns false, leaves Component as it was and
    // puts a sentence saying what is wrong and where into Error.
    static bool Parse(const std::string& Text, TSimComponent& Component, std::string& Error);

    // The impedance at Hz (0 is DC) with Current amperes rms through the
    // part (it matters only to a saturating core). An open circuit (a
    // capacitor at DC, or 0 F) has an infinite real part.
    std::complex<long double> Impedance(long double Hz, long double Current = 0) const;
    // The part holds a saturating core: its impedance depends on the current.
    bool Saturates() const;
    static bool IsOpen(std::complex<long double> Z);

    const std::string& Text() const { return FText; }

  private:
    enum class TKind { Resistor, Inductor, Capacitor, Core, Series, Parallel };
    struct TNode {
        TKind Kind;
        long double Value;           // ohms, henries or farads
        std::vector<TNode> Parts;    // for Series and Parallel
        long double Saturation = 0;  // amperes rms: a core's isat
    };
    class TParser;

    static std::complex<long double> Impedance(const TNode& Node, long double Hz, long double Current);
    static bool Saturates(const TNode& Node);

    std::string FText;
    TNode FRoot{TKind::Series, 0, {}};
};

}  // namespace platform::sim
