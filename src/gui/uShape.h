// A filled rectangle with a thin black outline: the run indicator.
#pragma once

#include <QColor>
#include <QWidget>

class TShape : public QWidget {
    Q_OBJECT
  public:
    explicit TShape(QWidget* Parent = nullptr);

    QColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(const QColor& Color);

  protected:
    void paintEvent(QPaintEvent* Event) override;

  private:
    QColor FBrushColor;
};
