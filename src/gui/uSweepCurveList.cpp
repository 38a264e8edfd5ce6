/*
 * Keeps the measured and loaded curves and decides which of them the chart draws, and how. FCurves
 * and the rows of lwCurves run in parallel: entry i is row i, and since entries are only ever
 * appended, an index stays valid as selection, reference or running sweep. The check marks live in
 * the list widget alone, the points and colours in FCurves alone. Changes to what is drawn end in
 * the signal Changed, on which a listener calls Shown again and gets either plain curves or ratios
 * to the reference.
 */
#include "uSweepCurveList.h"

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QVBoxLayout>

#include "uCurveFiles.h"
#include "uCurveRatio.h"
#include "uWholeFile.h"

namespace {

// Colours that tell curves apart on white, in turn.
const QColor Palette[] = {QColor(200, 0, 0),   QColor(0, 90, 200),  QColor(0, 140, 60),
                          QColor(160, 0, 160), QColor(220, 120, 0), QColor(0, 150, 160)};

QIcon Swatch(const QColor& Colour) {
    QPixmap Square(12, 12);
    Square.fill(Colour);
    return QIcon(Square);
}

}  // namespace

TSweepCurveList::TSweepCurveList(QWidget* Parent) : QWidget(Parent) {
    setObjectName("SweepCurveList");
    lwCurves = new QListWidget(this);
    lwCurves->setObjectName("lwCurves");
    lwCurves->setToolTip("Curves of this session and loaded references; the box shows or hides each");
    btnLoad = new QPushButton("Load...", this);
    btnLoad->setToolTip("Load a .zma curve as a reference");
    btnColour = new QPushButton("Colour...", this);
    btnReference = new QPushButton("Reference", this);
    btnReference->setToolTip("The selected curve is the one the difference view divides by");
    btnExport = new QPushButton("Export...", this);
    btnExport->setToolTip("The selected curve as .zma or CSV");
    cbDifference = new QCheckBox("Difference to the reference", this);
    cbDifference->setObjectName("cbDifference");
    // The buttons on one row, the view's box under them, and a list that
    // takes what height is left: the panel stays as narrow and as low as
    // the window's smallest size allows.
    auto* Buttons = new QHBoxLayout;
    for (QPushButton* b : {btnLoad, btnColour, btnReference, btnExport}) Buttons->addWidget(b);
    Buttons->addStretch(1);
    lwCurves->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(2);
    Column->addWidget(lwCurves, 1);
    Column->addLayout(Buttons);
    Column->addWidget(cbDifference);

    // itemChanged fires for an item's text and icon as well as its check mark, which is why
    // ShowItem blocks the list's signals while it writes those.
    connect(lwCurves, &QListWidget::itemChanged, this, [this] { emit Changed(); });
    connect(btnLoad, &QPushButton::clicked, this, &TSweepCurveList::AskAndLoad);
    connect(btnExport, &QPushButton::clicked, this, &TSweepCurveList::AskAndExport);
    connect(btnColour, &QPushButton::clicked, this, &TSweepCurveList::AskColour);
    // With no row selected this passes nullopt and so clears the reference.
    connect(btnReference, &QPushButton::clicked, this, [this] { SetReference(Selected()); });
    connect(cbDifference, &QCheckBox::toggled, this, [this] { emit Changed(); });
}

// The colour passed in is replaced by the next of the palette; after six entries it starts over,
// as 6 % 6 is 0. Changed is left to the callers, which emit it once their entry is complete.
void TSweepCurveList::Add(TListedCurve Curve) {
    Curve.Colour = Palette[FCurves.size() % std::size(Palette)];
    FCurves.push_back(std::move(Curve));
    auto* Item = new QListWidgetItem(lwCurves);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    {
        // Blocked, since the check mark would emit Changed while the new row has no text yet. Only
        // the widget's own signals are held back; its model still updates the view.
        const QSignalBlocker Quiet(lwCurves);
        Item->setCheckState(Qt::Checked);
    }
    ShowItem(Count() - 1);
}

void TSweepCurveList::ShowItem(int Index) {
    const TListedCurve& c = FCurves[static_cast<std::size_t>(Index)];
    const QSignalBlocker Quiet(lwCurves);
    QListWidgetItem* Item = lwCurves->item(Index);
    Item->setText(c.Name + (FReference == Index ? " (reference)" : ""));
    Item->setIcon(Swatch(c.Colour));
}

void TSweepCurveList::BeginMeasured() {
    // A sweep that took no period yet keeps its entry for the next.
    if (FMeasured && FCurves[static_cast<std::size_t>(*FMeasured)].Points.empty()) return;
    Add({QString("Sweep %1").arg(++FSweeps), {}, {}});
    // Set before the row is selected: the selection makes the panel compare Selected with Measured
    // at once, and the new row has to count as the sweep's.
    FMeasured = Count() - 1;
    lwCurves->setCurrentRow(*FMeasured);
    emit Changed();
}

// Takes the whole curve so far, not only the newest points. Without a sweep begun it makes an
// entry first.
void TSweepCurveList::UpdateMeasured(const std::vector<TSweepPoint>& Curve) {
    if (!FMeasured) BeginMeasured();
    FCurves[static_cast<std::size_t>(*FMeasured)].Points = Curve;
    emit Changed();
}

// The entry is added only after the file has been read and parsed, so a failure leaves the list as
// it was. Loading does not choose the curve as the reference; that takes SetReference.
bool TSweepCurveList::Load(const QString& Path, QString& Error) {
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly)) {
        Error = Path + ": cannot be read";
        return false;
    }
    std::vector<TSweepPoint> Curve;
    std::string Why;
    if (!ReadZma(File.readAll().toStdString(), Curve, Why)) {
        Error = Path + ": not an impedance curve: " + QString::fromStdString(Why);
        return false;
    }
    // Only the last suffix is dropped from the name: "box.v2.zma" is listed as "box.v2".
    Add({QFileInfo(Path).completeBaseName(), std::move(Curve), {}});
    emit Changed();
    return true;
}

// Index has to be a valid entry, as it is not checked. Error is written only on failure.
bool TSweepCurveList::Export(int Index, const QString& Path, QString& Error) const {
    const std::vector<TSweepPoint>& Curve = FCurves[static_cast<std::size_t>(Index)].Points;
    if (Curve.empty()) {
        Error = Name(Index) + " has no points yet";
        return false;
    }
    // The suffix is compared in lower case, so ".CSV" counts too; any other suffix, or none, gives
    // the .zma form.
    const std::string Text = QFileInfo(Path).suffix().toLower() == "csv" ? CurveCsv(Curve) : ZmaText(Curve);
    std::string Why;
    if (WriteFileAtomically(Path.toStdString(), Text, Why)) return true;
    Error = "Can not save the curve to " + Path + ": " + QString::fromStdString(Why);
    return false;
}

void TSweepCurveList::SetShown(int Index, bool Shown) {
    lwCurves->item(Index)->setCheckState(Shown ? Qt::Checked : Qt::Unchecked);  // itemChanged: Changed
}

void TSweepCurveList::SetColour(int Index, const QColor& Colour) {
    FCurves[static_cast<std::size_t>(Index)].Colour = Colour;
    // ShowItem keeps the list silent, so Changed has to be emitted here.
    ShowItem(Index);
    emit Changed();
}

void TSweepCurveList::SetReference(std::optional<int> Index) {
    const std::optional<int> Before = FReference;
    // Set before the rows are rewritten, because ShowItem reads it: the former reference loses its
    // "(reference)" and the new one gains it.
    FReference = Index;
    for (const std::optional<int> i : {Before, Index})
        if (i) ShowItem(*i);
    emit Changed();
}

// A real change of the box emits toggled, and through it Changed; setting the state it already has
// emits nothing.
void TSweepCurveList::SetDifference(bool On) { cbDifference->setChecked(On); }

// The box ticked with no reference chosen still gives plain curves.
bool TSweepCurveList::RatioShown() const { return cbDifference->isChecked() && FReference.has_value(); }

std::vector<TChartCurve> TSweepCurveList::Shown() const {
    std::vector<TChartCurve> Result;
    // In the ratio view the reference itself is left out even when checked, and hiding it does not
    // stop the others from being divided by it. With reference A and B and C checked, the result
    // is "B / A" and "C / A", in the colours of B and C.
    for (int i = 0; i < Count(); ++i) {
        if (lwCurves->item(i)->checkState() != Qt::Checked) continue;
        const TListedCurve& c = FCurves[static_cast<std::size_t>(i)];
        if (!RatioShown())
            Result.push_back({c.Name, c.Points, c.Colour});
        else if (i != *FReference)
            Result.push_back({c.Name + " / " + Name(*FReference),
                              CurveRatio(c.Points, FCurves[static_cast<std::size_t>(*FReference)].Points),
                              c.Colour});
    }
    return Result;
}

std::optional<int> TSweepCurveList::Selected() const {
    const int Row = lwCurves->currentRow();
    return Row >= 0 ? std::optional(Row) : std::nullopt;
}

void TSweepCurveList::AskAndLoad() {
    const QString Path = QFileDialog::getOpenFileName(this, "Load a reference curve", {},
                                                      "Impedance curve (*.zma);;All files (*)");
    QString Error;
    // A cancelled dialog gives an empty path, which ends here without a warning.
    if (!Path.isEmpty() && !Load(Path, Error)) QMessageBox::warning(this, "Load curve", Error);
}

void TSweepCurveList::AskAndExport() {
    const auto Index = Selected();
    if (!Index) return;
    const QString Path = QFileDialog::getSaveFileName(this, "Export the curve", Name(*Index) + ".zma",
                                                      "Impedance curve (*.zma);;CSV file (*.csv)");
    QString Error;
    if (!Path.isEmpty() && !Export(*Index, Path, Error)) QMessageBox::warning(this, "Export curve", Error);
}

void TSweepCurveList::AskColour() {
    const auto Index = Selected();
    if (!Index) return;
    const QColor Colour = QColorDialog::getColor(FCurves[static_cast<std::size_t>(*Index)].Colour, this);
    // A cancelled colour dialog gives an invalid colour, and the curve keeps its own.
    if (Colour.isValid()) SetColour(*Index, Colour);
}
