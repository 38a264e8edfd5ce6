// The chart's contents as files: its points as CSV with the conditions at
// the head, and its picture with the reading and the conditions drawn above.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "uMeasurementConditions.h"

class TChart;

// The condition block, then during a measurement one row per frequency:
//   f_hz,re_ohm,im_ohm,z_abs_ohm,phase_deg,fit_x_ohm
// (fit_x_ohm empty where the fit has no point), or after a calibration block
//   t_ms,channel_1,channel_2
// Empty when the chart has no point.
std::optional<QString> ChartCsv(const TChart& Chart, const TMeasurementConditions& Conditions);

// Plot below a band with Lines (the first as a headline, then the
// conditions), as wide as the plot or the widest line.
QImage PictureWithLines(const QPixmap& Plot, const QStringList& Lines, const QFont& Font);

// The chart as it is on screen below its Lines (the reading first, then the
// conditions).
QImage ChartPicture(TChart& Chart, const QStringList& Lines);

// Picture as a PNG file written in one piece (a failed write leaves an older
// file of that name whole); false with the reason in Error.
bool WritePicture(const QImage& Picture, const QString& Path, std::string& Error);
