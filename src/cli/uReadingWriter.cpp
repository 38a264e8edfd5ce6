#include "uReadingWriter.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <numbers>
#include <ostream>

namespace {

std::string Printf(const char* Format, auto... Args) {
    char Text[160];
    std::snprintf(Text, sizeof Text, Format, Args...);
    return Text;
}

std::string ModelText(const TReading& Reading) { return Reading.Model ? std::string(1, *Reading.Model) : ""; }

nlohmann::ordered_json ToJson(const TReading& Reading) {
    nlohmann::ordered_json Points = nlohmann::ordered_json::array();
    for (const TImpedancePoint& P : Reading.Points)
        Points.push_back({{"f", P.Freq}, {"re", P.Re}, {"im", P.Im}});
    nlohmann::ordered_json Fit = nlohmann::ordered_json::array();
    for (const TFitPoint& P : Reading.Fit) Fit.push_back({{"f", P.Freq}, {"x", P.X}});
    nlohmann::ordered_json Object;
    Object["t"] = Reading.Time;
    Object["result"] = Reading.Result;
    Object["model"] =
        Reading.Model ? nlohmann::ordered_json(ModelText(Reading)) : nlohmann::ordered_json(nullptr);
    Object["value"] =
        Reading.Value ? nlohmann::ordered_json(*Reading.Value) : nlohmann::ordered_json(nullptr);
    Object["points"] = std::move(Points);
    Object["fit"] = std::move(Fit);
    return Object;
}

}  // namespace

std::optional<TOutputFormat> ParseOutputFormat(const std::string& Name) {
    if (Name == "text") return TOutputFormat::Text;
    if (Name == "csv") return TOutputFormat::Csv;
    if (Name == "json") return TOutputFormat::Json;
    return std::nullopt;
}

TReadingWriter::TReadingWriter(TOutputFormat Format, TCheckedOutput& Out)
    : FFormat(Format), FOutput(Out), FOut(Out.Stream()) {}

bool TReadingWriter::Write(const TReading& Reading) {
    switch (FFormat) {
        case TOutputFormat::Text:
            FOut << Printf("%7.2f s  ", Reading.Time) << Reading.Result << '\n';
            break;
        case TOutputFormat::Csv:
            WriteCsvHeader();
            for (const TImpedancePoint& P : Reading.Points) {
                FOut << Printf("%.6f,%.9g,%.9g,%.9g,", Reading.Time, P.Freq, P.Re, P.Im) << ModelText(Reading)
                     << ',' << (Reading.Value ? Printf("%.9g", *Reading.Value) : "") << '\n';
            }
            break;
        case TOutputFormat::Json:
            FOut << ToJson(Reading).dump() << '\n';
            break;
    }
    FLast = Reading;
    return FOutput.Flush();
}

void TReadingWriter::WriteCsvHeader() {
    if (FHeaderWritten) return;
    FOut << "t,f_hz,re_ohm,im_ohm,model,value\n";
    FHeaderWritten = true;
}

bool TReadingWriter::Finish() {
    if (FFormat == TOutputFormat::Csv) WriteCsvHeader();
    if (FFormat != TOutputFormat::Text || !FLast) return FOutput.Flush();
    FOut << '\n'
         << Printf("%12s %14s %14s %14s %10s", "f/Hz", "Re/ohm", "Im/ohm", "|Z|/ohm", "phase/deg") << '\n';
    for (const TImpedancePoint& P : FLast->Points) {
        const double Magnitude = std::hypot(P.Re, P.Im);
        const double Phase = std::atan2(P.Im, P.Re) * 180 / std::numbers::pi;
        FOut << Printf("%12.6g %14.6g %14.6g %14.6g %10.3f", P.Freq, P.Re, P.Im, Magnitude, Phase) << '\n';
    }
    return FOutput.Flush();
}
