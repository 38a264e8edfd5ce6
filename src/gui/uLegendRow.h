// The legend of a chart in a row of its own above the plot, borderless and
// filled column by column, so that it never covers a curve.
#pragma once

#include <qcustomplot.h>

void PutLegendInRowAbove(QCustomPlot& Plot);
