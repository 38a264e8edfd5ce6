// The reading's choices in the window: the test frequency (100 Hz, 120 Hz,
// 1 kHz, 10 kHz or a typed one), the display pair (auto, Ls–Q, …, R–X) and
// the readings pooled into each one shown. They act on the precise reading
// and are kept in the settings.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QWidget>
#include <optional>

#include "uSettings.h"

class TReadingChoicesPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TReadingChoicesPanel(QWidget* Parent = nullptr);

    // The choices shown; the frequency is the last one that read as a
    // positive number of hertz.
    TReadingChoices Choices() const;
    void SetChoices(const TReadingChoices& Choices);

    QLabel* lblFrequency;
    QComboBox* cbFrequency;  // editable: "2.5 kHz", "440", "440 Hz"
    QLabel* lblDisplay;
    QComboBox* cbDisplay;  // the items in the order of DisplayChoices()
    QLabel* lblAverage;
    QSpinBox* seAverage;

  signals:
    // A choice changed (a typed frequency once it reads).
    void ChoicesChanged();

  private:
    void FrequencyEdited();

    double FFrequency = 1000;
};

// A frequency as typed: a positive number, in Hz unless "kHz" follows
// ("1 kHz", "120 Hz", "2.5k", "440"); none for anything else.
std::optional<double> ParseFrequencyField(const QString& Text);
