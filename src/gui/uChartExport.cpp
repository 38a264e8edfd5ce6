/*
 * Turns a chart into CSV text or a picture. The bottom axis decides the CSV table: a logarithmic
 * one gives the stored impedance points, a linear one the raw data of Series1 and Series2. For a
 * picture, ChartPicture brings the chart up to date and PictureWithLines adds the text band, after
 * which WritePicture can encode and save the result.
 */
#include "uChartExport.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "uChart.h"
#include "uWholeFile.h"

namespace {

// A decimal of up to 15 significant digits survives a double unchanged: 0.1 stays 0.1, where 17
// digits would give 0.10000000000000001.
constexpr int Digits = 15;
constexpr int BandMargin = 6;

QString Number(double X) { return QString::number(X, 'g', Digits); }

}  // namespace

std::optional<QString> ChartCsv(const TChart& Chart, const TMeasurementConditions& Conditions) {
    QString Text = ConditionHeader(Conditions);
    if (Chart.IsBottomAxisLogarithmic()) {
        if (Chart.ImpedancePoints().empty()) return std::nullopt;
        Text += "f_hz,re_ohm,im_ohm,z_abs_ohm,phase_deg,fit_x_ohm\n";
        // Taken from the stored points and not from the curves, so the columns are the same in
        // either view.
        for (const auto& [Freq, Point] : Chart.ImpedancePoints()) {
            const double Phase = std::atan2(Point.Im, Point.Re) * 180 / std::numbers::pi;
            Text += QString("%1,%2,%3,%4,%5,%6\n")
                        .arg(Number(Freq), Number(Point.Re), Number(Point.Im),
                             Number(std::hypot(Point.Re, Point.Im)), Number(Phase),
                             Point.X ? Number(*Point.X) : QString());
        }
        return Text;
    }
    const auto& Left = *Chart.Series1->data();
    const auto& Right = *Chart.Series2->data();
    if (Left.isEmpty()) return std::nullopt;
    Text += "t_ms,channel_1,channel_2\n";
    // The calibration plot gives both channels the same times.
    for (int i = 0; i < Left.size(); ++i)
        Text += QString("%1,%2,%3\n")
                    .arg(Number(Left.at(i)->key), Number(Left.at(i)->value),
                         i < Right.size() ? Number(Right.at(i)->value) : QString());
    return Text;
}

QImage PictureWithLines(const QPixmap& Plot, const QStringList& Lines, const QFont& Font) {
    QFont Headline = Font;
    Headline.setBold(true);
    Headline.setPointSizeF(Font.pointSizeF() * 1.6);
    const QFontMetrics Small(Font), Large(Headline);
    // Three lines need 12 pixels of margin, one large and two small line spacings; without lines
    // the plot starts at the top.
    const int Band =
        Lines.isEmpty() ? 0 : 2 * BandMargin + Large.lineSpacing() + (Lines.size() - 1) * Small.lineSpacing();
    // As wide as the widest line needs: a picture never cuts its own text.
    int Width = Plot.width();
    for (int i = 0; i < Lines.size(); ++i)
        Width = std::max(Width, 2 * BandMargin + (i == 0 ? Large : Small).horizontalAdvance(Lines[i]));
    QImage Picture(Width, Plot.height() + Band, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    QPainter Painter(&Picture);
    Painter.setPen(Qt::black);
    int y = BandMargin;
    for (int i = 0; i < Lines.size(); ++i) {
        Painter.setFont(i == 0 ? Headline : Font);
        const QFontMetrics& Metrics = i == 0 ? Large : Small;
        Painter.drawText(BandMargin, y + Metrics.ascent(), Lines[i]);
        y += Metrics.lineSpacing();
    }
    Painter.drawPixmap(0, Band, Plot);
    return Picture;
}

QImage ChartPicture(TChart& Chart, const QStringList& Lines) {
    // Redraws wait on a timer, so without this the pixmap could lack the newest points or show
    // them on old scales.
    Chart.Refresh();
    return PictureWithLines(Chart.toPixmap(Chart.width(), Chart.height()), Lines, Chart.font());
}

bool WritePicture(const QImage& Picture, const QString& Path, std::string& Error) {
    // Encoded in memory first, so a failure to make the PNG never touches the file at Path.
    QByteArray Png;
    QBuffer Buffer(&Png);
    if (!Buffer.open(QIODevice::WriteOnly) || !Picture.save(&Buffer, "PNG")) {
        Error = "the picture could not be made";
        return false;
    }
    return WriteFileAtomically(Path.toStdString(), std::string_view(Png.constData(), Png.size()), Error);
}
