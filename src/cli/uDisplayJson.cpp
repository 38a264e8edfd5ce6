/*
 * Builds the JSON of the spot's parameters and of the chosen display pair, passing the numbers of
 * both through Finite.
 */
#include "uDisplayJson.h"

#include <cmath>

#include "uSpotParameters.h"

namespace {

// JSON has no notation for infinity or NaN, so both become null and the key stays present for the
// reader.
nlohmann::ordered_json Finite(long double X) {
    return std::isfinite(X) ? nlohmann::ordered_json(static_cast<double>(X))
                            : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json ValueJson(const TDisplayValue& Value) {
    return {{"symbol", Value.Symbol}, {"value", Finite(Value.Value)}};
}

}  // namespace

nlohmann::ordered_json SpotParametersJson(const TComponentReading& Reading) {
    const TSpotParameters P = SpotParameters(Reading.Spot);
    // The library reads a list of pairs that each start with a string as an object, and
    // ordered_json keeps the keys in this order.
    return {{"ls", Finite(P.Ls)},
            {"cs", Finite(P.Cs)},
            {"lp", Finite(P.Lp)},
            {"cp", Finite(P.Cp)},
            {"rs", Finite(P.Rs)},
            {"rp", Finite(P.Rp)},
            {"q", Finite(P.Q)},
            {"d", Finite(P.D)},
            {"u_rel", Finite(P.UReactiveRel)},
            {"differs", SpotDiffersFromModel(Reading)}};
}

nlohmann::ordered_json DisplayJson(const TComponentReading& Reading, TDisplayChoice Choice) {
    const std::optional<TDisplayPair> Pair = DisplayPair(Reading, Choice);
    // The nullptr converts to a JSON null value; past this line Pair holds a value and may be
    // dereferenced.
    if (!Pair) return nullptr;
    return {{"choice", DisplayChoiceName(Choice)},
            {"text", DisplayPairText(*Pair, Reading.Spot.Freq)},
            {"primary", ValueJson(Pair->Primary)},
            {"secondary", ValueJson(Pair->Secondary)}};
}
