// The chart's contents as files: its points as CSV with the conditions at
// the head, and its picture with the reading and the conditions drawn above.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

#include "uMeasurementConditions.h"

class TChart;

// The condition block, then during a measurement one row per frequency:
//   f_hz,re_ohm,im_ohm,z_abs_ohm,phase_deg,fit_x_ohm
// (fit_x_ohm empty where the fit has no point), or after a calibration block
//   t_ms,channel_1,channel_2
// Empty when the chart has no point.
std::optional<QString> ChartCsv(const TChart& Chart, const TMeasurementConditions& Conditions);

// The chart as it is on screen, below a band with Lines (the reading first,
// then the conditions), at least Width pixels wide.
QImage ChartPicture(TChart& Chart, const QStringList& Lines);
