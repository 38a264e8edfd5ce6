/*
 * Moves the chart's own legend out of the axis rect's inset layout into a new top row of the plot
 * layout.
 */
#include "uLegendRow.h"

void PutLegendInRowAbove(QCustomPlot& Plot) {
    QCPLegend* Legend = Plot.legend;
    Legend->setVisible(true);
    Legend->setBorderPen(Qt::NoPen);
    Legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    Plot.axisRect()->insetLayout()->take(Legend);
    QCPLayoutGrid* Layout = Plot.plotLayout();
    Layout->insertRow(0);
    Layout->addElement(0, 0, Legend);
    // QCustomPlot accepts only factors above 0; a tiny one leaves the height to the plot.
    Layout->setRowStretchFactor(0, 0.001);
    Layout->setRowSpacing(0);
}
