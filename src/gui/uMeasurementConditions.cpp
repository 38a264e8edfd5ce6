/*
 * Builds one list of labelled lines that the CSV header reuses, so both always carry the same
 * conditions in the same order.
 */
#include "uMeasurementConditions.h"

#include "uNumberText.h"

QStringList ConditionLines(const TMeasurementConditions& Conditions) {
    QStringList Lines{
        "Date: " + Conditions.When.toString("yyyy-MM-dd HH:mm:ss"),
        "Output: " + Conditions.Output,
        "Input: " + Conditions.Input,
        QString("Sampling: %1 Hz").arg(Conditions.Sampling),
        QString("Bits: %1").arg(Conditions.Bits),
        "Resistor: " + QString::fromStdString(FormatReal(Conditions.Resistor)) + " ohm",
    };
    // Empty bench part and compensation are left out, so there are eight to ten lines and their
    // positions shift; find a line by its label.
    if (!Conditions.BenchPart.isEmpty()) Lines << "Bench part: " + Conditions.BenchPart;
    Lines << "Estimator: " + Conditions.Estimator << "Calibration: " + Conditions.Calibration;
    if (!Conditions.Compensation.isEmpty()) Lines << "Compensation: " + Conditions.Compensation;
    return Lines;
}

QString ConditionHeader(const TMeasurementConditions& Conditions) {
    QString Header;
    // The last line ends in a newline too, so data can follow directly.
    for (const QString& Line : ConditionLines(Conditions)) Header += "# " + Line + "\n";
    return Header;
}
