/*
 * Writes readings to a CSV file, one flushed row at a time. Start writes the conditions and the
 * column names, Append adds a row and StartNewPart moves the part number on. They share the open
 * file, which is also the recording state: a failed write closes it through Stop, and from then on
 * Append refuses rows until the next Start.
 */
#include "uReadingRecorder.h"

#include <unistd.h>

#include "uCompareVerdict.h"
#include "uNumberText.h"
#include "uReadingText.h"

namespace {

// The columns of the whole reading, model to phase_deg: empty for a headline alone.
constexpr int ReadingFields = 11;

QString Number(long double X) { return QString::number(static_cast<double>(X), 'g', 12); }

// A text field of the CSV: quoted when it holds a comma or a quote.
QString Field(const QString& Text) {
    if (!Text.contains(',') && !Text.contains('"')) return Text;
    // Inner quotes are doubled, so 5" coil becomes "5"" coil" with its outer quotes.
    return '"' + QString(Text).replace('"', "\"\"") + '"';
}

}  // namespace

// Append must fill these in the same order: 7 fields for time, conditions and headline, 11 for the
// whole reading, 4 for the comparison and 1 for the part, 23 in all.
const char* const TReadingRecorder::Columns =
    "time,resistor_ohm,sampling_hz,bits,bench_part,calibration,headline,model,main,u_rel,r_ohm,l_h,c_f,q,d,"
    "spot_f_hz,z_abs_ohm,phase_deg,nominal,deviation_pct,verdict,bin,part";

bool TReadingRecorder::Start(const QString& Path, const TMeasurementConditions& Conditions, QString& Error) {
    Stop();
    FFile.setFileName(Path);
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        Error = FFile.errorString();
        return false;
    }
    return WriteFlushed(ConditionHeader(Conditions) + Columns + "\n", Error);
}

void TReadingRecorder::Stop() {
    // The file object keeps its name after closing, so Path still answers for the recording just
    // ended, while the row count is gone.
    if (FFile.isOpen()) FFile.close();
    FRows = 0;
    FPart = 1;
    FPartHasRows = false;
}

void TReadingRecorder::StartNewPart() {
    // Several restarts in a row count once, so the part numbers in the file have no gaps.
    if (!FPartHasRows) return;
    ++FPart;
    FPartHasRows = false;
}

bool TReadingRecorder::Append(const QDateTime& When, const TMeasurementConditions& Conditions,
                              const std::optional<TComponentReading>& Reading, const QString& Headline,
                              QString& Error, const std::optional<TCompareResult>& Compare) {
    if (!IsRecording()) return false;
    QStringList Row{When.toString("yyyy-MM-dd HH:mm:ss.zzz"),
                    QString::fromStdString(FormatReal(Conditions.Resistor)),
                    QString::number(Conditions.Sampling),
                    QString::number(Conditions.Bits),
                    Field(Conditions.BenchPart),
                    Field(Conditions.Calibration),
                    Field(Headline)};
    if (Reading) {
        const TComponentReading& R = *Reading;
        Row << QString::fromStdString(CircuitModelName(R.Model)) << Number(MainValue(R)) << Number(R.URel)
            << Number(R.R) << Number(R.L) << Number(R.C) << Number(R.Q) << Number(R.D) << Number(R.Spot.Freq)
            << Number(R.Spot.ZAbs) << Number(R.Spot.PhaseDeg);
    } else {
        // Empty fields hold the places, so the comparison and the part stay in their columns.
        for (int i = 0; i < ReadingFields; ++i) Row << QString();
    }
    if (Compare)
        Row << Number(Compare->Nominal.Value)
            << (Compare->DeviationPct ? Number(*Compare->DeviationPct) : QString())
            << VerdictName(Compare->Verdict) << (Compare->Bin ? QString::number(*Compare->Bin) : QString());
    else
        Row << QString() << QString() << QString() << QString();
    Row << QString::number(FPart);
    if (!WriteFlushed(Row.join(',') + "\n", Error)) return false;
    // Counted only after the write succeeded; on failure Stop has already reset the counters.
    ++FRows;
    FPartHasRows = true;
    return true;
}

bool TReadingRecorder::WriteFlushed(const QString& Text, QString& Error) {
    const QByteArray Bytes = Text.toUtf8();
    // Flushed to the system at once, then to the disk, so neither a crash of
    // the program nor of the system loses a written reading.
    const bool Ok = FFile.write(Bytes) == Bytes.size() && FFile.flush() && ::fdatasync(FFile.handle()) == 0;
    if (!Ok) {
        // Taken before Stop, because closing the file can reset the error text.
        Error = FFile.errorString();
        Stop();
    }
    return Ok;
}
