// The curves of the Sweep mode side by side: every sweep measured since the
// program started (the running one updated period by period) and .zma files
// loaded as references, in a list whose check boxes show or hide each and
// whose swatches give each its colour. Any curve can be exported (.zma or
// CSV by the name's suffix), and with a reference chosen the chart can show
// every other shown curve over it (its ratio and phase difference).
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "uSweepChart.h"
#include "uSweepEstimator.h"

class TSweepCurveList : public QWidget {
    Q_OBJECT
  public:
    explicit TSweepCurveList(QWidget* Parent = nullptr);

    // A sweep begins: a new entry "Sweep N", shown, which Update fills.
    void BeginMeasured();
    void UpdateMeasured(const std::vector<TSweepPoint>& Curve);
    // Adds the .zma at Path as a reference; false with a sentence in Error.
    bool Load(const QString& Path, QString& Error);
    // Writes entry Index to Path (.csv as CSV, else .zma); false with Error.
    bool Export(int Index, const QString& Path, QString& Error) const;

    int Count() const { return static_cast<int>(FCurves.size()); }
    QString Name(int Index) const { return FCurves[static_cast<std::size_t>(Index)].Name; }
    const std::vector<TSweepPoint>& Points(int Index) const {
        return FCurves[static_cast<std::size_t>(Index)].Points;
    }
    // The entry selected in the list (a new sweep's entry is selected as it
    // begins), nullopt for none.
    std::optional<int> Selected() const;
    std::optional<int> Reference() const { return FReference; }
    // The latest sweep's entry (nullopt before the first sweep).
    std::optional<int> Measured() const { return FMeasured; }
    void SetShown(int Index, bool Shown);
    void SetColour(int Index, const QColor& Colour);
    // The entry the difference view divides by (nullopt: none).
    void SetReference(std::optional<int> Index);
    void SetDifference(bool On);

    // What the chart draws: the shown curves, or with the difference view on
    // and a reference chosen, every other shown curve over the reference.
    std::vector<TChartCurve> Shown() const;
    bool RatioShown() const;

    QListWidget* lwCurves;
    QPushButton* btnLoad;
    QPushButton* btnColour;
    QPushButton* btnReference;
    QPushButton* btnExport;
    QCheckBox* cbDifference;

  signals:
    // What Shown gives has changed.
    void Changed();

  private:
    struct TListedCurve {
        QString Name;
        std::vector<TSweepPoint> Points;
        QColor Colour;
    };
    void Add(TListedCurve Curve);
    void ShowItem(int Index);
    void AskAndLoad();
    void AskAndExport();
    void AskColour();

    std::vector<TListedCurve> FCurves;
    std::optional<int> FMeasured;  // the running sweep's entry
    std::optional<int> FReference;
    int FSweeps = 0;
};
