// The plot's view through the real signal window on the offscreen platform:
// zoom and pan by wheel and drags, Home, the pop-up items, the rulers and
// their formats, the magnitude views of a spectrum and saved pictures; on a
// real X server, screenshots of a zoomed one-hour recording and of a
// magnitude spectrum with rulers.
#include "FormWidgets.h"
#include "WindowFixture.h"

#include "signal/DataManager.h"
#include "signal/PlotGeometry.h"
#include "signal/PlotTracks.h"
#include "signal/PlotView.h"
#include "ui/common/Forms.h"
#include "ui/common/OptionsForm.h"
#include "ui/signal/PlotWidget.h"
#include "ui/signal/RulerWidget.h"
#include "ui/signal/SignalPlot.h"
#include "ui/signal/TndrProp.h"

#include "tests/support/RecordingCanvas.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace {

Block& AddSignal(const std::string& name, int size, double interval, const std::string& unit) {
    auto* signal = new TBlock(size, interval, unit);
    AppSession().DataManager.AddSignal(signal, name);
    return signal->GetBlock();
}

void Wheel(QWidget* w, QPoint at, int delta, Qt::KeyboardModifiers modifiers = {}) {
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

void Move(QWidget* w, QPoint to, Qt::MouseButton held) {
    QMouseEvent event(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, held, {});
    QApplication::sendEvent(w, &event);
}

QStringList Labels(const TRulerWidget* ruler) {
    QStringList labels;
    for (const TRulerWidget::Tick& t : ruler->Ticks())
        labels << t.label;
    return labels;
}

} // namespace

class SignalPlotTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void init();

    void wheelZoomsAndPans();
    void dragsPanAndSelect();
    void aDragSelectsSamplesAndExecAppliesToThem();
    void homeAndFitReturnToTheWholeSignal();
    void clicksAndMarkerFollowTheView();
    void viewResetsWhenTheSizeChanges();
    void fitValuesToView();
    void popupItemsAndRulers();
    void rulerLabelsNeverOverlap_data();
    void rulerLabelsNeverOverlap();
    void rulersFollowTheOptions();
    void longTimesReadAsAClock();
    void threeSignalsStackAsTracksOnOneTimeRuler();
    void magnitudeViewsOfASpectrum();
    void savePicture_data();
    void savePicture();
    void zoomedRecordingScreenshot();
    void spectrumScreenshot();

private:
    // A 300 x 200 plot of `size` samples, painted.
    Block& Plot(int size, double interval = 1.0 / 1000, const std::string& unit = "sec");
    TSignalPlot* View() const { return Child<TSignalPlot>(m_pForm, "SignalPlot"); }
    TPlotWidget* Box() const { return Child<TPlotWidget>(m_pForm, "SignalPaintBox"); }
    void SaveShot(const QString& name);

    TDataPropForm* m_pForm = nullptr;
    QTemporaryDir m_Dir;
};

void SignalPlotTest::init() {
    TWindowFixture::init();
    m_pForm = DataPropForm;
}

Block& SignalPlotTest::Plot(int size, double interval, const std::string& unit) {
    Block& b = AddSignal("s", size, interval, unit);
    for (int k = 0; k < size; ++k)
        b.At(k) = std::sin(k * 0.05);
    Box()->setFixedSize(300, 200);
    m_pForm->ShowWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(m_pForm)); }();
    Box()->repaint();
    return b;
}

void SignalPlotTest::wheelZoomsAndPans() {
    Plot(1001);
    QCOMPARE(View()->Span(), (PlotSpan{0, 1000}));
    const QImage full = Box()->Image().copy();
    // Four notches in around the middle: 1000 / 1.25^4 = 410 steps.
    Wheel(Box(), QPoint(150, 100), 4 * 120, Qt::ControlModifier);
    QCOMPARE(View()->Span(), ZoomSpan({0, 1000}, 1001, 150, 300, std::pow(1.25, 4)));
    QCOMPARE(View()->Span(), (PlotSpan{295, 705}));
    Box()->repaint();
    QVERIFY(Box()->Image() != full);
    // The wheel without Ctrl pans by a tenth of the width per notch; down
    // brings later samples.
    Wheel(Box(), QPoint(150, 100), -120);
    QCOMPARE(View()->Span(), (PlotSpan{336, 746}));
    Wheel(Box(), QPoint(150, 100), 2 * 120);
    QCOMPARE(View()->Span(), (PlotSpan{254, 664}));
    // Out past the whole signal stops there.
    Wheel(Box(), QPoint(10, 100), -40 * 120, Qt::ControlModifier);
    QCOMPARE(View()->Span(), (PlotSpan{0, 1000}));
    Box()->repaint();
    QCOMPARE(Box()->Image(), full);
}

void SignalPlotTest::dragsPanAndSelect() {
    Plot(1001);
    // Shift+left drag from x 60 to 150: samples 200 .. 500, and no sample
    // is selected by it.
    Child<QLineEdit>(m_pForm, "SignCntEdit")->setText(QStringLiteral("7"));
    QTest::mousePress(Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(60, 50));
    Move(Box(), QPoint(150, 60), Qt::LeftButton);
    QTest::mouseRelease(Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(150, 60));
    QCOMPARE(View()->Span(), (PlotSpan{200, 500}));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("7"));

    // A middle drag 30 pixels to the left shows 30 columns' worth (30
    // samples) later ones; the view follows while dragging.
    QTest::mousePress(Box(), Qt::MiddleButton, {}, QPoint(200, 100));
    Move(Box(), QPoint(185, 100), Qt::MiddleButton);
    QCOMPARE(View()->Span(), (PlotSpan{215, 515}));
    Move(Box(), QPoint(170, 100), Qt::MiddleButton);
    QTest::mouseRelease(Box(), Qt::MiddleButton, {}, QPoint(170, 100));
    QCOMPARE(View()->Span(), (PlotSpan{230, 530}));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("7"));

    // A Shift-click without a drag changes nothing.
    QTest::mouseClick(Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
    QCOMPARE(View()->Span(), (PlotSpan{230, 530}));
}

// A plain left drag selects the samples under it: shaded, named in the
// status bar, in the grid's first and last, so that Exec changes those
// samples only; "Zoom to selection" shows them; a click takes the selection
// away, and another signal has none.
void SignalPlotTest::aDragSelectsSamplesAndExecAppliesToThem() {
    Plot(1001);
    const std::vector<double> before(AppSession().DataManager.FindBlock("s")->Data(),
                                     AppSession().DataManager.FindBlock("s")->Data() + 1001);
    QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(60, 50));
    Move(Box(), QPoint(100, 60), Qt::LeftButton);
    Move(Box(), QPoint(150, 60), Qt::LeftButton);
    QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(150, 60));
    // The click's rule at both ends: truncate(x * 1001 / 300).
    QVERIFY(View()->Selection().has_value());
    QCOMPARE(View()->Selection()->first, 200);
    QCOMPARE(View()->Selection()->last, 500);
    // Sample 200 lies at x 59.94, sample 500 at 149.85: within the drag.
    for (int k : {200, 500})
        QVERIFY(std::fabs(k * 300.0 / 1001 - (k == 200 ? 60 : 150)) <= 1);
    QCOMPARE(View()->Span(), (PlotSpan{0, 1000}));
    auto* shade = Child<QWidget>(m_pForm, "SelectionShade");
    QVERIFY(shade->isVisible());
    QVERIFY(shade->geometry().left() <= 60 && shade->geometry().right() >= 150);
    QVERIFY(shade->geometry().left() >= 59 && shade->geometry().right() <= 151);
    QCOMPARE(Child<QStatusBar>(m_pForm, "StatusBar1")->currentMessage(),
             QStringLiteral("Selected 200 .. 500 (301 samples), 0.2 sec .. 0.5 sec (0.301 sec)"));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("200"));

    // Fill's rows: target, value, first, last.
    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("Fill"));
    QTableWidget* grid = Child<QTableWidget>(m_pForm, "ParamStringGrid");
    QCOMPARE(grid->item(2, 1)->text(), QStringLiteral("200"));
    QCOMPARE(grid->item(3, 1)->text(), QStringLiteral("500"));
    grid->item(0, 1)->setText(QStringLiteral("s"));
    grid->item(1, 1)->setText(QStringLiteral("5"));
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    const Block& b = *AppSession().DataManager.FindBlock("s");
    for (int k = 0; k < 1001; ++k)
        QCOMPARE(b.At(k), k >= 200 && k <= 500 ? 5.0 : before[static_cast<size_t>(k)]);
    // The selection stays over the run.
    QVERIFY(View()->Selection().has_value());
    QVERIFY(View()->ZoomSelectionAction->isEnabled());

    View()->ZoomSelectionAction->trigger();
    QCOMPARE(View()->Span(), (PlotSpan{200, 500}));
    QTest::keyClick(m_pForm, Qt::Key_Home);
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(30, 50));
    QVERIFY(!View()->Selection().has_value());
    QVERIFY(!shade->isVisible());
    QVERIFY(!View()->ZoomSelectionAction->isEnabled());
    // Nor after a run.
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QVERIFY(!View()->ZoomSelectionAction->isEnabled());
    QVERIFY(!View()->PlaySelectionAction->isEnabled());

    // Shift+drag zooms as before and selects nothing.
    QTest::mousePress(Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(60, 50));
    Move(Box(), QPoint(150, 60), Qt::LeftButton);
    QTest::mouseRelease(Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(150, 60));
    QCOMPARE(View()->Span(), (PlotSpan{200, 500}));
    QVERIFY(!View()->Selection().has_value());

    // Another signal shown: no selection.
    QTest::keyClick(m_pForm, Qt::Key_Home);
    QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(10, 50));
    Move(Box(), QPoint(40, 60), Qt::LeftButton);
    QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(40, 60));
    QVERIFY(View()->Selection().has_value());
    AddSignal("t", 50, 1, "sec");
    Child<QComboBox>(m_pForm, "DataComboBox")->addItem(QStringLiteral("t"), QByteArray("t"));
    Child<QComboBox>(m_pForm, "DataComboBox")->setCurrentText(QStringLiteral("t"));
    QVERIFY(!View()->Selection().has_value());
}

void SignalPlotTest::homeAndFitReturnToTheWholeSignal() {
    Plot(1001);
    Wheel(Box(), QPoint(150, 100), 1200, Qt::ControlModifier);
    QVERIFY(View()->Span() != (PlotSpan{0, 1000}));
    QTest::keyClick(m_pForm, Qt::Key_Home);
    QCOMPARE(View()->Span(), (PlotSpan{0, 1000}));

    Wheel(Box(), QPoint(150, 100), 1200, Qt::ControlModifier);
    View()->FitAction->trigger();
    QCOMPARE(View()->Span(), (PlotSpan{0, 1000}));
    // Home in the index field stays the field's own key.
    Child<QLineEdit>(m_pForm, "SignCntEdit")->setFocus();
    Wheel(Box(), QPoint(150, 100), 1200, Qt::ControlModifier);
    const PlotSpan zoomed = View()->Span();
    QTest::keyClick(Child<QLineEdit>(m_pForm, "SignCntEdit"), Qt::Key_Home);
    QCOMPARE(View()->Span(), zoomed);
}

void SignalPlotTest::clicksAndMarkerFollowTheView() {
    Plot(1001);
    QTest::mousePress(Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(60, 50));
    QTest::mouseRelease(Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(90, 50));
    QCOMPARE(View()->Span(), (PlotSpan{200, 300}));
    Box()->repaint();
    // 101 samples over 300 columns: x 150 is sample 200 + 50.
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(150, 50));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("250"));
    QCOMPARE(MarkX(m_pForm), 150);
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(299, 50));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("300"));
    QCOMPARE(MarkX(m_pForm), 300);
    // A sample outside the view has no cross, and the picture no stray one.
    const QImage before = Box()->Image().copy();
    Child<QLineEdit>(m_pForm, "SignCntEdit")->setText(QStringLiteral("900"));
    LeaveFocus(Child<QLineEdit>(m_pForm, "SignCntEdit"));
    QCOMPARE(MarkX(m_pForm), -1);
    Box()->Invalidate();
    Box()->repaint();
    QCOMPARE(MarkX(m_pForm), -1);
    QVERIFY(Box()->Image() != before);
}

void SignalPlotTest::viewResetsWhenTheSizeChanges() {
    Plot(1001);
    Wheel(Box(), QPoint(150, 100), 1200, Qt::ControlModifier);
    // Another signal of the same size keeps the view; a new size resets it.
    AddSignal("t", 1001, 1, "sec");
    m_pForm->ShowWindow();
    Child<QComboBox>(m_pForm, "DataComboBox")->setCurrentIndex(1);
    Box()->repaint();
    QVERIFY(View()->Span() != (PlotSpan{0, 1000}));
    Child<QTableWidget>(m_pForm, "SignalPropGrid")->item(1, 1)->setText(QStringLiteral("50"));
    Box()->repaint();
    QCOMPARE(View()->Span(), (PlotSpan{0, 49}));
}

void SignalPlotTest::fitValuesToView() {
    Block& b = Plot(1001);
    for (int k = 0; k < 1001; ++k)
        b.At(k) = k < 500 ? 10 : 0.5;
    m_pForm->FormActivate();
    QTest::mousePress(Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(240, 50));
    QTest::mouseRelease(Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(270, 50));
    Box()->repaint();
    // The whole signal's range while zoomed, until "Fit values to view"; the
    // value under the pointer is read on the scale shown.
    const int m = PlotMargin(Box()->TextHeight());
    QVERIFY(!View()->FitValuesAction->isChecked());
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(10, m));
    QCOMPARE(m_pForm->CursorValue(), 10.0);
    QCOMPARE(View()->YRuler->Ticks().last().value, 10.0);
    View()->FitValuesAction->trigger();
    Box()->repaint();
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(10, m));
    QCOMPARE(m_pForm->CursorValue(), 0.5);
    QVERIFY(View()->YRuler->Ticks().last().value <= 0.5);
}

void SignalPlotTest::popupItemsAndRulers() {
    Plot(1001);
    QStringList items;
    for (QAction* a : Child<QMenu>(m_pForm, "PopupMenu")->actions())
        items << a->text();
    QCOMPARE(items, (QStringList{"Set Value", "Clear Signal", "Undo", "Redo", "", "Fit",
                                 "Fit values to view", "Rulers", "Magnitude", "Magnitude (dB)",
                                 "Signals stacked", "Zoom to selection", "Play selection",
                                 "Save picture...", "View"}));
    QCOMPARE(View()->FitAction->shortcut(), QKeySequence(Qt::Key_Home));
    // Magnitudes need a complex spectrum.
    QVERIFY(!View()->MagnitudeAction->isEnabled());

    // Rulers: on by default, in seconds, with 1-2-5 ticks in the notation
    // of the options' time format ("Fixed") with the decimals the step needs.
    QVERIFY(View()->XRuler->isVisible() && View()->YRuler->isVisible());
    QCOMPARE(View()->XRuler->Unit(), QStringLiteral("sec"));
    QCOMPARE(Labels(View()->XRuler), (QStringList{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
    // Value v lies at sample v / interval, drawn at x = sample * 300 / 1000.
    for (const TRulerWidget::Tick& t : View()->XRuler->Ticks())
        QCOMPARE(t.pixel, static_cast<int>(std::lround(t.value * 300)));
    QCOMPARE(Labels(View()->YRuler), (QStringList{"-0.5", "0.0", "0.5"}));
    // The grid lies on the ticks: dotted gray down every tick's column and
    // along every value tick's row.
    Box()->repaint();
    const QImage picture = Box()->Image();
    auto grayIn = [&](int x0, int y0, int dx, int dy, int count) {
        int gray = 0;
        for (int i = 0; i < count; ++i)
            gray += QColor(picture.pixel(x0 + i * dx, y0 + i * dy)) == QColor(128, 128, 128);
        return gray;
    };
    for (const TRulerWidget::Tick& t : View()->XRuler->Ticks())
        if (t.pixel > 0 && t.pixel < Box()->width())
            QVERIFY2(grayIn(t.pixel, 20, 0, 1, 150) > 20, qPrintable(t.label));
    for (const TRulerWidget::Tick& t : View()->YRuler->Ticks())
        if (t.value != 0)
            QVERIFY2(grayIn(0, t.pixel, 1, 0, 300) > 50, qPrintable(t.label));
    // Not on the even cells between them: x 30 is a tenth of the width.
    QVERIFY(grayIn(30, 20, 0, 1, 150) < 5);
    // The range's labels in the plot carry the ruler's digits and two more,
    // not fifteen.
    Block* odd = AppSession().DataManager.FindBlock(AppSession().DataManager.GetCurrent());
    for (int k = 0; k < odd->GetSize(); ++k)
        odd->At(k) = k == 3 ? 0.823456789012345 : 0.0;
    m_pForm->FormActivate();
    RecordingCanvas canvas;
    View()->Draw(canvas, {0, 0, 300, 200}, *odd);
    QStringList texts;
    for (const CanvasOp& op : canvas.Only(CanvasOp::kText))
        texts << QString::fromStdString(op.text);
    QCOMPARE(texts, (QStringList{"0.823", "-0.823"}));
    const QSize box = Box()->size();
    View()->RulersAction->trigger();
    QVERIFY(!View()->XRuler->isVisible() && !View()->YRuler->isVisible());
    QCOMPARE(Box()->size(), box);
    View()->RulersAction->trigger();
    QVERIFY(View()->XRuler->isVisible());
}

void SignalPlotTest::rulerLabelsNeverOverlap_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("notation");
    const int fixed = static_cast<int>(TTickNotation::tnFixed);
    const int exponent = static_cast<int>(TTickNotation::tnExponent);
    const int automatic = static_cast<int>(TTickNotation::tnAuto);
    QTest::newRow("a second, fixed") << 0.0 << 1.0 << "sec" << fixed;
    QTest::newRow("an hour, fixed") << 0.0 << 3600.0 << "sec" << fixed;
    QTest::newRow("an hour, general") << 0.0 << 3600.0 << "sec" << automatic;
    QTest::newRow("an hour, exponent") << 0.0 << 3600.0 << "sec" << exponent;
    QTest::newRow("zoomed deep into an hour") << 2700.0 << 2700.0005 << "sec" << automatic;
    QTest::newRow("a spectrum to 22 kHz") << 0.0 << 22050.0 << "Hz" << fixed;
    QTest::newRow("microseconds, fixed") << 0.0 << 2e-5 << "sec" << fixed;
    QTest::newRow("microseconds, general") << -1e-5 << 1e-5 << "" << automatic;
    QTest::newRow("a million and a little") << 1e6 << 1e6 + 1 << "m" << automatic;
    QTest::newRow("huge") << -3e200 << 7e200 << "" << fixed;
    QTest::newRow("top to bottom") << 0.823456789012345 << -0.823456789012345 << "" << automatic;
}

// At every width from 200 to 2000 pixels: no two labels overlapping (nor
// the unit), every label different, one notation for the whole ruler, and
// two labels at least from 300 pixels on (a 200-pixel ruler of long labels
// such as 2700.0005 has room for one beside its unit).
void SignalPlotTest::rulerLabelsNeverOverlap() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QString, unit);
    QFETCH(int, notation);
    TRulerWidget ruler(Qt::Horizontal);
    ruler.SetNotation([notation] { return static_cast<TTickNotation>(notation); });
    for (int width = 200; width <= 2000; width += 7) {
        ruler.resize(width, ruler.sizeHint().height());
        ruler.SetScale(from, to, 0, width, unit);
        const QList<TRulerWidget::Tick> ticks = ruler.Ticks();
        const QString at = QStringLiteral("width %1").arg(width);
        QSet<QString> labels;
        int scientific = 0;
        int shown = 0;
        for (int i = 0; i < ticks.size(); ++i) {
            labels.insert(ticks[i].label);
            scientific += ticks[i].label.contains(QLatin1Char('E')) ? 1 : 0;
            if (ticks[i].box.isEmpty())
                continue;
            ++shown;
            QVERIFY2(ticks[i].box.right() < width, qPrintable(at));
            for (int j = 0; j < i; ++j)
                QVERIFY2(!ticks[i].box.intersects(ticks[j].box),
                         qPrintable(at + QStringLiteral(": ") + ticks[j].label +
                                    QStringLiteral(" and ") + ticks[i].label));
        }
        QVERIFY2(shown >= (width >= 300 ? 2 : 1), qPrintable(at));
        QCOMPARE(labels.size(), ticks.size());
        const int zeros = static_cast<int>(labels.contains(QStringLiteral("0")));
        QVERIFY2(scientific == 0 || scientific + zeros == ticks.size(),
                 qPrintable(at + QStringLiteral(": mixed notations")));
    }
    // A vertical ruler is as wide as its labels, not as a 15-digit extreme.
    TRulerWidget left(Qt::Vertical);
    left.resize(60, 400);
    left.SetScale(std::max(from, to), std::min(from, to), 0, 400, unit);
    QVERIFY2(left.sizeHint().width() < 100, qPrintable(QString::number(left.sizeHint().width())));
}

void SignalPlotTest::rulersFollowTheOptions() {
    Plot(1001, 1.0 / 1000, "ms");
    QVERIFY(Labels(View()->XRuler).contains(QStringLiteral("0.2")));
    OptionsForm->TimeComboBox->setCurrentIndex(2); // Exponent: one exponent for all
    QCOMPARE(Labels(View()->XRuler).first(), QStringLiteral("0"));
    QVERIFY(Labels(View()->XRuler).contains(QStringLiteral("0.2E0")));
    OptionsForm->TimeComboBox->setCurrentIndex(1); // General: the shorter
    QVERIFY(Labels(View()->XRuler).contains(QStringLiteral("0.2")));
    // A unit that is neither time nor frequency takes the general format.
    Child<QTableWidget>(m_pForm, "SignalPropGrid")->item(2, 1)->setText(QStringLiteral("m"));
    OptionsForm->TimeComboBox->setCurrentIndex(0);
    Box()->repaint();
    QVERIFY(Labels(View()->XRuler).contains(QStringLiteral("0.2")));
    QCOMPARE(View()->XRuler->Unit(), QStringLiteral("m"));
    // A precision that is no integer falls back to the general format.
    Child<QTableWidget>(m_pForm, "SignalPropGrid")->item(2, 1)->setText(QStringLiteral("s"));
    OptionsForm->TimePrecEdit->setText(QStringLiteral("x"));
    Box()->repaint();
    QVERIFY(Labels(View()->XRuler).contains(QStringLiteral("0.2")));
}

// A signal in seconds a minute or longer: the time ruler and the index's
// time read h:mm:ss(.mmm), unless the options say otherwise.
void SignalPlotTest::longTimesReadAsAClock() {
    Plot(3601, 1.0);
    QCOMPARE(Labels(View()->XRuler).front(), QStringLiteral("0:00:00"));
    QVERIFY2(Labels(View()->XRuler).contains(QStringLiteral("0:30:00")),
             qPrintable(Labels(View()->XRuler).join(' ')));
    Child<QLineEdit>(m_pForm, "SignCntEdit")->setText(QStringLiteral("2703"));
    QCOMPARE(Child<QLabel>(m_pForm, "PhysLabel")->text(), QStringLiteral("0:45:03.000"));
    OptionsForm->ClockCheckBox->setChecked(false);
    Box()->repaint();
    QVERIFY2(Labels(View()->XRuler).contains(QStringLiteral("2000")),
             qPrintable(Labels(View()->XRuler).join(' ')));
    Child<QLineEdit>(m_pForm, "SignCntEdit")->setText(QStringLiteral("2702"));
    QCOMPARE(Child<QLabel>(m_pForm, "PhysLabel")->text(), QStringLiteral("2702 sec"));
    // Short signals keep their decimals.
    OptionsForm->ClockCheckBox->setChecked(true);
    AddSignal("short", 100, 0.5, "sec");
    m_pForm->FormActivate();
    Box()->repaint();
    QVERIFY(!Labels(View()->XRuler).join(' ').contains(QLatin1Char(':')));
}

// "Signals stacked": three signals of other rates and lengths draw as three
// plots one above the other, each with its name, over the current signal's
// times; one time ruler, no value ruler, no marker; the zoom applies to all.
void SignalPlotTest::threeSignalsStackAsTracksOnOneTimeRuler() {
    Block& b = AddSignal("b", 8001, 1.0 / 8000, "sec");
    Block& c = AddSignal("c", 500, 1.0 / 1000, "sec");
    for (int k = 0; k < 8001; ++k)
        b.At(k) = std::cos(k * 0.01);
    for (int k = 0; k < 500; ++k)
        c.At(k) = k % 50 < 25 ? 1 : -1;
    Block& a = Plot(1001); // 1 s at 1 kHz, current
    const QImage single = Box()->Image().copy();
    View()->TracksAction->trigger();
    Box()->repaint();
    QVERIFY(Box()->Image() != single);
    QVERIFY(View()->XRuler->isVisible());
    QCOMPARE(Labels(View()->XRuler).front(), QStringLiteral("0.0"));
    QCOMPARE(Labels(View()->XRuler).back(), QStringLiteral("1.0"));
    QVERIFY(Labels(View()->YRuler).isEmpty());
    QVERIFY(!m_pForm->Marker().Area().Width());

    RecordingCanvas canvas;
    const CanvasRect rect{0, 0, 300, 240};
    View()->DrawTracks(canvas, rect, {{"a", &a}, {"b", &b}, {"c", &c}}, a, "s");
    QStringList names;
    for (const CanvasOp& op : canvas.Only(CanvasOp::kText))
        if (!op.text.empty() && std::isalpha(static_cast<unsigned char>(op.text[0])))
            names << QString::fromStdString(op.text);
    QCOMPARE(names, (QStringList{"a", "b", "c"}));
    // Each track's curve stays in its own third; c, half a second long,
    // ends half-way across.
    const std::vector<CanvasRect> tracks = TrackRects(rect, 3);
    for (int t = 0; t < 3; ++t) {
        int lines = 0;
        int right = 0;
        for (const CanvasOp& op : canvas.Lines(kBlack)) {
            if (op.rect.top < tracks[static_cast<size_t>(t)].top ||
                op.rect.bottom > tracks[static_cast<size_t>(t)].bottom)
                continue;
            ++lines;
            right = std::max(right, std::max(op.rect.left, op.rect.right));
        }
        QVERIFY2(lines > 50, qPrintable(QString::number(t)));
        if (t == 2)
            QVERIFY2(right <= 152, qPrintable(QString::number(right)));
        else
            QVERIFY(right >= 295);
    }
    // Zoomed, every track shows the same times.
    Wheel(Box(), QPoint(150, 100), 4 * 120, Qt::ControlModifier);
    Box()->repaint();
    QVERIFY(View()->Span() != (PlotSpan{0, 1000}));
    View()->TracksAction->trigger();
    Box()->repaint();
    QVERIFY(!Labels(View()->YRuler).isEmpty());
}

void SignalPlotTest::magnitudeViewsOfASpectrum() {
    // 64 samples of an 8 Hz sine over one second: bin 8 of 1 Hz.
    Block& b = Plot(64, 1.0 / 64);
    for (int k = 0; k < 64; ++k)
        b.At(k) = std::sin(2 * M_PI * 8 * k / 64);
    b.FFT();
    m_pForm->FormActivate();
    Box()->repaint();
    QVERIFY(View()->MagnitudeAction->isEnabled());
    const QImage split = Box()->Image().copy();
    // The split layout's ruler: a real and an imaginary half, each with the
    // bins' frequencies (0 .. 32 Hz and 1 .. 31 Hz), not 0 .. 64 Hz.
    const QList<QRect> captions = View()->XRuler->CaptionBoxes();
    QCOMPARE(captions.size(), 2);
    QVERIFY(captions[0].right() < captions[1].left());
    int inImaginary = 0;
    for (const TRulerWidget::Tick& t : View()->XRuler->Ticks()) {
        QVERIFY2(t.value <= 32, qPrintable(t.label));
        inImaginary += t.pixel > captions[1].left() ? 1 : 0;
        for (const QRect& caption : captions)
            QVERIFY(!t.box.intersects(caption));
    }
    QVERIFY(inImaginary >= 1);
    // The index names the part and the bin a sample of the split layout
    // holds, with the bin's frequency.
    auto* index = Child<QLineEdit>(m_pForm, "SignCntEdit");
    auto* value = Child<QLineEdit>(m_pForm, "SignValEdit");
    const std::pair<const char*, const char*> parts[] = {{"0", "Re of bin 0: 0 Hz"},
                                                         {"8", "Re of bin 8: 8 Hz"},
                                                         {"32", "Re of bin 32: 32 Hz"},
                                                         {"33", "Im of bin 1: 1 Hz"},
                                                         {"40", "Im of bin 8: 8 Hz"}};
    for (const auto& [typed, label] : parts) {
        index->setText(QLatin1String(typed));
        QCOMPARE(Child<QLabel>(m_pForm, "PhysLabel")->text(), QLatin1String(label));
    }
    index->setText(QStringLiteral("8"));
    QTest::keyClick(index, Qt::Key_Return);
    QVERIFY(std::fabs(value->text().toDouble()) < 1e-9);
    View()->MagnitudeAction->trigger();
    // A bin of a magnitude view is no part of one: its frequency alone, and
    // the value field shows |X_8| as soon as the view changes.
    QCOMPARE(Child<QLabel>(m_pForm, "PhysLabel")->text(), QStringLiteral("8 Hz"));
    QVERIFY(std::fabs(value->text().toDouble() - 8) < 1e-9);
    Box()->repaint();
    QCOMPARE(View()->Kind(), TPlotKind::pkMagnitude);
    QCOMPARE(View()->Span(), (PlotSpan{0, 32}));
    QVERIFY(Box()->Image() != split);
    QCOMPARE(View()->XRuler->Unit(), QStringLiteral("Hz"));
    QVERIFY(View()->XRuler->Ticks().size() >= 2);
    QVERIFY(View()->XRuler->Ticks().last().value <= 32);
    // Bin 8 lies at x = 8 * 300 / 32 = 75; a click there reads it.
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(75, 100));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("8"));
    QCOMPARE(MarkX(m_pForm), 75);
    // |X_8| = 2 / sqrt(64) * 32 = 8: the top of the range.
    const int m = PlotMargin(Box()->TextHeight());
    QCOMPARE(MarkY(m_pForm), m);
    // The reading's digits: the bins' step of 1 Hz, the value ruler's step
    // of 2 and two digits more.
    QCOMPARE(Child<QStatusBar>(m_pForm, "StatusBar1")->currentMessage(),
             QStringLiteral("Bin 8: 8 Hz, |X| = 8.00"));
    // The signal itself is unchanged, and a height on the magnitude scale
    // cannot be assigned to a sample.
    QVERIFY(!Child<QAction>(m_pForm, "ChangeValue")->isEnabled());
    QCOMPARE(b.GetSize(), 64);
    QCOMPARE(b.Domain(), dmComp);

    View()->MagnitudeDbAction->trigger();
    Box()->repaint();
    QCOMPARE(View()->Kind(), TPlotKind::pkMagnitudeDb);
    QVERIFY(!View()->MagnitudeAction->isChecked());
    QCOMPARE(View()->YRuler->Unit(), QStringLiteral("dB"));
    // The value field in the view's unit; a typed value is still stored into
    // the sample of that index as it stands.
    QVERIFY2(value->text().endsWith(QLatin1String(" dB")), qPrintable(value->text()));
    QVERIFY(std::fabs(value->text().chopped(3).toDouble() - 20 * std::log10(8.0)) < 1e-9);
    const double imaginary = b.At(40);
    value->setFocus();
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("6"));
    QTest::keyClick(value, Qt::Key_Return);
    QCOMPARE(b.At(8), 6.0);
    QVERIFY(std::fabs(value->text().chopped(3).toDouble() -
                      20 * std::log10(std::hypot(6.0, imaginary))) < 1e-9);
    Child<QAction>(m_pForm, "UndoAction")->trigger();
    QVERIFY(std::fabs(b.At(8)) < 1e-9);
    // The range from the data: the loudest bin, 20 log10 8, at the top, and
    // the span below it down to the quietest bin (at most 120 dB).
    double top = -1e300;
    double bottom = 1e300;
    for (const TRulerWidget::Tick& t : View()->YRuler->Ticks()) {
        top = std::max(top, t.value);
        bottom = std::min(bottom, t.value);
    }
    QVERIFY(top <= 20 * std::log10(8.0));
    QVERIFY(top > 20 * std::log10(8.0) - 30);
    QVERIFY(bottom >= 20 * std::log10(8.0) - 120);
    // Unchecking goes back to the split layout.
    Child<QLineEdit>(m_pForm, "SignCntEdit")->setText(QStringLiteral("0"));
    View()->MagnitudeDbAction->trigger();
    Box()->repaint();
    QCOMPARE(View()->Kind(), TPlotKind::pkSamples);
    QCOMPARE(Box()->Image(), split);
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(75, 100));
    QVERIFY(Child<QAction>(m_pForm, "ChangeValue")->isEnabled());
}

void SignalPlotTest::savePicture_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << "plot.png";
    QTest::newRow("svg") << "plot.svg";
}

void SignalPlotTest::savePicture() {
    QFETCH(QString, name);
    Plot(1001);
    // A selected sample: its cross is on the screen, not in the picture.
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(150, 50));
    QCOMPARE(MarkX(m_pForm), 150);
    const QString file = m_Dir.filePath(name);
    m_pDialogs->saveAnswers.enqueue(file);
    View()->SavePictureAction->trigger();
    QCOMPARE(m_pDialogs->saveTitles, QStringList{QStringLiteral("Save picture")});
    QVERIFY(m_pDialogs->messages.isEmpty());
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    if (name.endsWith(QStringLiteral(".png"))) {
        // The paint box and its rulers, at the size on screen.
        const QImage image = QImage::fromData(bytes, "PNG");
        QCOMPARE(image.size(), View()->size());
        const QPoint at = Box()->mapTo(View(), QPoint(0, 0));
        const QImage box =
            image.copy(at.x(), at.y(), 300, 200).convertToFormat(QImage::Format_RGB32);
        const CanvasRect cross = m_pForm->Marker().Area();
        QVERIFY(box.pixel(150, 100) != Box()->Image().pixel(150, 100));
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                if (x < cross.left || x >= cross.right || y < cross.top || y >= cross.bottom)
                    QCOMPARE(box.pixel(x, y), Box()->Image().pixel(x, y));
    } else {
        QVERIFY(bytes.contains("<svg"));
        // Drawn as lines and text, not as an embedded picture: the range
        // labels and the ruler's unit are there as text.
        QVERIFY(!bytes.contains("<image"));
        QVERIFY(bytes.contains(">sec</text>"));
        const QString box = QStringLiteral("viewBox=\"0 0 %1 %2\"");
        QVERIFY(bytes.contains(box.arg(View()->width()).arg(View()->height()).toUtf8()));
    }
    // A place that cannot be written says so.
    m_pDialogs->saveAnswers.enqueue(m_Dir.filePath(QStringLiteral("no/such/dir/") + name));
    View()->SavePictureAction->trigger();
    QCOMPARE(m_pDialogs->messages.size(), 1);
    QVERIFY(m_pDialogs->messages.first().contains(QStringLiteral("Can not save picture")));
    QVERIFY2(m_pDialogs->messages.first().endsWith(QStringLiteral(": No such file or directory")),
             qPrintable(m_pDialogs->messages.first()));
}

void SignalPlotTest::SaveShot(const QString& name) {
    const QString path =
        QStringLiteral(TONDRA_SHOT_DIR "/%1-%2.png").arg(name, QGuiApplication::platformName());
    QVERIFY(m_pForm->grab().save(path));
}

// A one-hour recording at 44.1 kHz, zoomed to a few hundred milliseconds
// around its 45th minute: the tone there, a click at the very end.
void SignalPlotTest::zoomedRecordingScreenshot() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("taken on a real X server only (the hour needs 1.3 GB)");
    const int hour = 158760000;
    Block& b = AddSignal("hour", hour, 1.0 / 44100, "sec");
    double* x = b.Data();
    for (int k = 0; k < hour; ++k)
        x[k] = (k / 44100) % 60 < 30 ? 0.5 * std::sin(k * (2 * M_PI * 440 / 44100)) : 0.1;
    x[hour - 1] = -1;
    m_pForm->resize(900, 520);
    m_pForm->ShowWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pForm));
    Box()->repaint();
    // The last sample is drawn: the click pulls the last column down.
    QVERIFY(Box()->Image().pixel(Box()->width() - 1,
                                 Box()->height() - PlotMargin(Box()->TextHeight()) - 1) ==
            qRgb(0, 0, 0));
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(Box()->width() - 1, 50));
    const int w = Box()->width();
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text().toInt(),
             static_cast<long long>(w - 1) * hour / w);
    // Around 2730 s, where the tone stops: a Shift-drag over the columns
    // there (about 16 s), then the wheel down to 0.2 s.
    const int at = static_cast<int>(std::lround(2730.0 / 3600 * w));
    QTest::mousePress(Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(at - 1, 50));
    QTest::mouseRelease(Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(at + 2, 50));
    const PlotSpan s = View()->Span();
    const int stop = static_cast<int>(
        std::lround((2730.0 * 44100 - s.first) * w / static_cast<double>(s.Steps())));
    Wheel(Box(), QPoint(stop, 100), 19 * 120, Qt::ControlModifier);
    Box()->repaint();
    const PlotSpan v = View()->Span();
    QVERIFY(v.Steps() < 44100);
    QVERIFY(v.first > hour / 2);
    // The options' default format ("Fixed", precision 3) writes every tick
    // as 2.73E3: the ticks fall back to the general format.
    QStringList labels = Labels(View()->XRuler);
    QVERIFY2(labels.size() >= 3 && labels.removeDuplicates() == 0, qPrintable(labels.join(' ')));
    SaveShot(QStringLiteral("plot-zoomed-hour"));
}

void SignalPlotTest::spectrumScreenshot() {
    Block& b = AddSignal("spectrum", 4096, 1.0 / 4096, "sec");
    for (int k = 0; k < 4096; ++k)
        b.At(k) = std::sin(2 * M_PI * 440 * k / 4096) + 0.3 * std::sin(2 * M_PI * 1000 * k / 4096);
    b.FFT();
    m_pForm->ShowWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pForm));
    m_pForm->resize(900, 520);
    View()->MagnitudeAction->trigger();
    Box()->repaint();
    QTest::mouseClick(Box(), Qt::LeftButton, {},
                      QPoint(static_cast<int>(std::lround(440.0 * Box()->width() / 2048)), 60));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("440"));
    SaveShot(QStringLiteral("plot-magnitude"));
    m_pDialogs->saveAnswers.enqueue(QStringLiteral(TONDRA_SHOT_DIR "/plot-magnitude-%1.svg")
                                        .arg(QGuiApplication::platformName()));
    View()->SavePictureAction->trigger();
    QVERIFY(m_pDialogs->messages.isEmpty());
}

QTEST_MAIN(SignalPlotTest)
#include "SignalPlotTest.moc"
