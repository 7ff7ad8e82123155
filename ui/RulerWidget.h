#pragma once
// A ruler beside the plot: a strip with ticks at 1-2-5 steps of the values
// it spans (chosen by ChooseTicks), each labelled by its formatter, and the
// unit at the ruler's end. Horizontal rulers run left to right under the
// plot, vertical ones top to bottom on its left; the owner tells which value
// lies at which pixel and repaints them when that or the format changes.
// Main thread only.
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class TRulerWidget : public QWidget {
    Q_OBJECT
public:
    using Formatter = std::function<std::string(double)>;

    TRulerWidget(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Values `atStart` at pixel `startPixel` to `atEnd` at `endPixel` along
    // the ruler (x for horizontal, y for vertical rulers, in the ruler's own
    // coordinates), linear in between; `unit` stands at the end.
    void SetScale(double atStart, double atEnd, int startPixel, int endPixel, const QString& unit);
    // Nothing to show: an empty strip.
    void ClearScale();
    void SetFormatter(Formatter formatter);

    // The tick values and their pixels as last painted, for tests.
    struct Tick {
        double value;
        int pixel;
        QString label;
    };
    QList<Tick> Ticks() const;
    QString Unit() const { return m_sUnit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString Label(double value) const;
    int Length() const;

    Qt::Orientation m_eOrientation;
    Formatter m_Formatter;
    bool m_bScale = false;
    double m_dAtStart = 0.0;
    double m_dAtEnd = 1.0;
    int m_iStartPixel = 0;
    int m_iEndPixel = 1;
    QString m_sUnit;
};
