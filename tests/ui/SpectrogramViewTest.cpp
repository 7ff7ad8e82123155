// The spectrogram view through the real signal window: the view switch,
// a tone's band and a chirp's line read back from the pixels on the screen
// (colours turned back into levels by the colour map), the colour scale's
// labels, zoom in frequency and time, the reading under the pointer, the
// saved pictures, the window's own changes of the samples while a picture
// is drawn, and tondra-run's picture of the same signal. Taken on a
// real X server (Xvfb) as screenshots, also offscreen.
#include "FormWidgets.h"
#include "WindowFixture.h"

#include "platform/MemoryBudget.h"
#include "signal/DataManager.h"
#include "signal/Spectrogram.h"
#include "ui/common/Forms.h"
#include "ui/signal/PlotWidget.h"
#include "ui/signal/RulerWidget.h"
#include "ui/signal/SignalPlot.h"
#include "ui/signal/SignalViews.h"
#include "ui/signal/SpectrogramView.h"
#include "ui/signal/SpectrogramWorker.h"
#include "ui/signal/TndrProp.h"

#include "tests/support/FreshRun.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr double kRate = 44100;

Block& AddSignal(const std::string& name, int size) {
    auto* signal = new TBlock(size, 1.0 / kRate, "sec");
    AppSession().DataManager.AddSignal(signal, name);
    return signal->GetBlock();
}

void Wheel(QWidget* w, QPoint at, int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// Colours back to their place on the map, 0 .. 1.
double MapPosition(QRgb colour) {
    static QHash<QRgb, double> known;
    if (const auto it = known.constFind(colour); it != known.constEnd())
        return *it;
    double best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i <= 1023; ++i) {
        const QRgb c = MapColour(i / 1023.0);
        const int d = (qRed(c) - qRed(colour)) * (qRed(c) - qRed(colour)) +
                      (qGreen(c) - qGreen(colour)) * (qGreen(c) - qGreen(colour)) +
                      (qBlue(c) - qBlue(colour)) * (qBlue(c) - qBlue(colour));
        if (d < bestDistance) {
            bestDistance = d;
            best = i / 1023.0;
        }
    }
    known.insert(colour, best);
    return best;
}

} // namespace

class SpectrogramViewTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void init();

    void theWaveformStaysAsItWas();
    void toneBand();
    void chirpLine();
    void zoomMovesTheBand();
    void logarithmicFrequency();
    void readingAndSavedPictures();
    void bothViewsShareTheTimeAxis();
    void windowChangesWaitForThePicture();
    void picturesCountAgainstTheBudget();
    void tondraRunDrawsTheSamePicture();

private:
    TSpectrogramView* View() const { return m_pForm->Views()->Spectrogram; }
    // Shows signal s in the spectrogram view (alone or stacked) and waits
    // for its picture.
    void ShowSpectrogram(bool both = false);
    // The picture as the screen shows it, with each pixel's level.
    QImage Shot(const QString& name);
    double LevelAt(const QImage& shot, int x, int y) const;
    // The brightest row of column x.
    int BrightestRow(const QImage& shot, int x) const;
    double BinSpacing() const { return kRate / 2048; }

    TDataPropForm* m_pForm = nullptr;
};

void SpectrogramViewTest::init() {
    TWindowFixture::init();
    m_pForm = DataPropForm;
}

void SpectrogramViewTest::ShowSpectrogram(bool both) {
    m_pForm->resize(900, 560);
    m_pForm->ShowWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pForm));
    (both ? m_pForm->Views()->BothAction : m_pForm->Views()->SpectrogramAction)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(View()->UpToDate(), 20000);
}

QImage SpectrogramViewTest::Shot(const QString& name) {
    View()->Picture->repaint();
    QImage form = m_pForm->grab().toImage();
    form.save(
        QStringLiteral(TONDRA_SHOT_DIR "/%1-%2.png").arg(name, QGuiApplication::platformName()));
    const QRect box(View()->Picture->mapTo(m_pForm, QPoint(0, 0)), View()->Picture->size());
    return form.copy(box);
}

double SpectrogramViewTest::LevelAt(const QImage& shot, int x, int y) const {
    const TLevelRange r = View()->Shown()->range;
    return r.bottom + MapPosition(shot.pixel(x, y)) * (r.top - r.bottom);
}

int SpectrogramViewTest::BrightestRow(const QImage& shot, int x) const {
    int best = 0;
    for (int y = 1; y < shot.height(); ++y)
        if (LevelAt(shot, x, y) > LevelAt(shot, x, best))
            best = y;
    return best;
}

void SpectrogramViewTest::theWaveformStaysAsItWas() {
    Block& b = AddSignal("s", 44100);
    for (int k = 0; k < b.GetSize(); ++k)
        b.At(k) = std::sin(k * 0.05);
    m_pForm->resize(900, 560);
    m_pForm->ShowWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pForm));
    QVERIFY(!View()->isVisible());
    TPlotWidget* box = m_pForm->Plot()->PaintBox;
    box->repaint();
    const QImage before = box->Image().copy();
    const QSize size = box->size();
    m_pForm->Views()->SpectrogramAction->trigger();
    QVERIFY(!box->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(View()->UpToDate(), 20000);
    m_pForm->Views()->WaveformAction->trigger();
    QVERIFY(!View()->isVisible());
    QCOMPARE(box->size(), size);
    box->repaint();
    QCOMPARE(box->Image(), before);
}

// A 1 kHz tone over faint noise: one band, on the row of 1000 Hz within a
// bin, and nothing 60 dB above the floor more than three bins away from it.
void SpectrogramViewTest::toneBand() {
    Block& b = AddSignal("s", 5 * 44100);
    std::mt19937_64 rng(2);
    std::normal_distribution<double> noise(0, 1e-3);
    for (int k = 0; k < b.GetSize(); ++k)
        b.At(k) = 0.5 * std::sin(2 * M_PI * 1000 * k / kRate) + noise(rng);
    ShowSpectrogram();
    const QImage shot = Shot(QStringLiteral("spectrogram-tone"));
    const TFrequencyAxis axis = View()->Axis();
    // The noise floor: the median level of the picture.
    std::vector<float> levels = View()->Shown()->levels;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    const double floor = levels[levels.size() / 2];
    for (int x = 5; x < shot.width() - 5; x += 7) {
        const int band = BrightestRow(shot, x);
        const double f = FrequencyAt(axis, band + 0.5, shot.height());
        QVERIFY2(std::fabs(f - 1000) <= BinSpacing(), qPrintable(QString::number(f)));
        for (int y = 0; y < shot.height(); ++y) {
            const double low = FrequencyAt(axis, y + 1, shot.height());
            const double high = FrequencyAt(axis, y, shot.height());
            if (low > 1000 + 3 * BinSpacing() || high < 1000 - 3 * BinSpacing())
                QVERIFY2(
                    LevelAt(shot, x, y) < floor + 60,
                    qPrintable(QStringLiteral("%1 %2: %3").arg(x).arg(y).arg(LevelAt(shot, x, y))));
        }
    }
    // The colour scale reads as numbers of dB, upward from the floor.
    const QList<TRulerWidget::Tick> ticks = View()->LevelRuler->Ticks();
    QVERIFY(ticks.size() >= 3);
    QCOMPARE(View()->LevelRuler->Unit(), QStringLiteral("dB"));
    double last = -1e300;
    for (const TRulerWidget::Tick& t : ticks) {
        bool ok = false;
        const double v = t.label.toDouble(&ok);
        QVERIFY2(ok, qPrintable(t.label));
        QVERIFY(v > last);
        QVERIFY(v >= View()->Shown()->range.bottom - 1e-9 &&
                v <= View()->Shown()->range.top + 1e-9);
        last = v;
    }
}

// A linear chirp from 500 Hz rising 3000 Hz per second: at each column,
// the brightest row lies within two bins of the chirp's frequency then.
void SpectrogramViewTest::chirpLine() {
    Block& b = AddSignal("s", 5 * 44100);
    for (int k = 0; k < b.GetSize(); ++k) {
        const double t = k / kRate;
        b.At(k) = 0.5 * std::sin(2 * M_PI * (500 * t + 1500 * t * t));
    }
    ShowSpectrogram();
    const QImage shot = Shot(QStringLiteral("spectrogram-chirp"));
    const TFrequencyAxis axis = View()->Axis();
    const double perColumn = (b.GetSize() - 1.0) / shot.width();
    for (int x = 10; x < shot.width() - 10; x += 9) {
        const double t = (x + 0.5) * perColumn / kRate;
        const double expected = 500 + 3000 * t;
        const double f = FrequencyAt(axis, BrightestRow(shot, x) + 0.5, shot.height());
        QVERIFY2(std::fabs(f - expected) <= 2 * BinSpacing(),
                 qPrintable(QStringLiteral("%1: %2 for %3").arg(x).arg(f).arg(expected)));
    }
}

// Zooming in frequency around the band moves it to the row the new axis
// gives 1000 Hz; zooming in time leaves it on its row.
void SpectrogramViewTest::zoomMovesTheBand() {
    Block& b = AddSignal("s", 5 * 44100);
    for (int k = 0; k < b.GetSize(); ++k)
        b.At(k) = 0.5 * std::sin(2 * M_PI * 1000 * k / kRate);
    ShowSpectrogram();
    QWidget* picture = View()->Picture;
    const int h = picture->height();
    const int x = picture->width() / 2;
    const int before = BrightestRow(Shot(QStringLiteral("spectrogram-zoom-before")), x);
    // Eight notches in, around the bottom edge (0 Hz): 22050 / 1.25^8 Hz.
    Wheel(picture, QPoint(x, h), 8 * 120, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(View()->UpToDate(), 20000);
    const TFrequencyAxis zoomed = View()->Axis();
    QCOMPARE(zoomed.fLow, 0.0);
    QVERIFY(std::fabs(zoomed.fHigh - kRate / 2 / std::pow(1.25, 8)) < 1e-6);
    const QImage shot = Shot(QStringLiteral("spectrogram-zoom-frequency"));
    const int band = BrightestRow(shot, x);
    const double expected = RowPosition(zoomed, 1000, h);
    const double rowsPerBin = BinSpacing() / ((zoomed.fHigh - zoomed.fLow) / h);
    QVERIFY2(std::fabs(band + 0.5 - expected) <= rowsPerBin + 1,
             qPrintable(QStringLiteral("%1 %2 (before %3)").arg(band).arg(expected).arg(before)));
    QVERIFY(band < before - 50);
    // Time: two notches in; the band keeps its row.
    Wheel(picture, QPoint(x, 10), 2 * 120, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(View()->UpToDate(), 20000);
    QVERIFY(m_pForm->Plot()->Span().Steps() < b.GetSize() / 1.5);
    QCOMPARE(BrightestRow(Shot(QStringLiteral("spectrogram-zoom-time")), x), band);
    // Home shows everything again.
    View()->FitFrequenciesAction->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(View()->UpToDate(), 20000);
    QCOMPARE(View()->Axis().fHigh, kRate / 2);
}

// On the logarithmic scale the band lies where the axis puts 1000 Hz, and
// the ruler beside it is the logarithmic one.
void SpectrogramViewTest::logarithmicFrequency() {
    Block& b = AddSignal("s", 3 * 44100);
    for (int k = 0; k < b.GetSize(); ++k)
        b.At(k) = 0.5 * std::sin(2 * M_PI * 1000 * k / kRate);
    ShowSpectrogram();
    View()->LogarithmicAction->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(View()->UpToDate(), 20000);
    const TFrequencyAxis axis = View()->Axis();
    QVERIFY(axis.logarithmic);
    QCOMPARE(axis.fLow, BinSpacing());
    QVERIFY(!View()->FrequencyRuler->isVisible());
    QVERIFY(Child<QWidget>(View(), "LogFrequencyRuler")->isVisible());
    const QImage shot = Shot(QStringLiteral("spectrogram-log"));
    const int h = shot.height();
    // A bin's height in rows at 1000 Hz.
    const double rows = RowPosition(axis, 1000 - BinSpacing() / 2, h) -
                        RowPosition(axis, 1000 + BinSpacing() / 2, h);
    const double expected = RowPosition(axis, 1000, h);
    for (int x = 10; x < shot.width() - 10; x += 50) {
        const int band = BrightestRow(shot, x);
        QVERIFY2(std::fabs(band + 0.5 - expected) <= rows + 1,
                 qPrintable(QStringLiteral("%1: %2 for %3").arg(x).arg(band).arg(expected)));
    }
}

void SpectrogramViewTest::readingAndSavedPictures() {
    Block& b = AddSignal("s", 2 * 44100);
    for (int k = 0; k < b.GetSize(); ++k)
        b.At(k) = 0.5 * std::sin(2 * M_PI * 1000 * k / kRate);
    ShowSpectrogram();
    QWidget* picture = View()->Picture;
    const int y = static_cast<int>(RowPosition(View()->Axis(), 1000, picture->height()));
    // The event itself: on a real X server QTest::mouseMove moves the
    // pointer, whose event comes later.
    const QPoint at(picture->width() / 2, y);
    QMouseEvent move(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     {});
    QApplication::sendEvent(picture, &move);
    const QString reading = Child<QStatusBar>(m_pForm, "StatusBar1")->currentMessage();
    // "1.00 sec, 1000 Hz: -6.2 dB", the digits as the pixels tell them apart.
    const QStringList parts = reading.split(QRegularExpression(QStringLiteral("[ ,:]+")));
    QVERIFY2(parts.size() == 6, qPrintable(reading));
    QCOMPARE(parts[1], QStringLiteral("sec"));
    QVERIFY2(std::fabs(parts[0].toDouble() - 1.0) < 0.01, qPrintable(reading));
    QVERIFY2(std::fabs(parts[2].toDouble() - 1000) < 40, qPrintable(reading));
    QCOMPARE(parts[3], QStringLiteral("Hz"));
    QVERIFY2(std::fabs(parts[4].toDouble() + 6.02) < 1.5, qPrintable(reading));

    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("shown.png"), QStringLiteral("shown.svg")}) {
        m_pDialogs->saveAnswers.enqueue(dir.filePath(name));
        View()->SavePictureAction->trigger();
        QVERIFY(m_pDialogs->messages.isEmpty());
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (name.endsWith(QStringLiteral(".png"))) {
            const QImage saved = QImage::fromData(bytes);
            QCOMPARE(saved.size(), m_pForm->Views()->size());
            // Picture, rulers and colour scale as on the screen.
            QCOMPARE(saved, m_pForm->Views()->grab().toImage().convertToFormat(saved.format()));
        } else {
            QVERIFY(bytes.contains("<svg"));
            QVERIFY(bytes.contains("<image"));
            QVERIFY(bytes.contains(">dB<") || bytes.contains("dB"));
        }
    }
}

// Stacked, the spectrogram's columns start and end where the waveform's do.
void SpectrogramViewTest::bothViewsShareTheTimeAxis() {
    Block& b = AddSignal("s", 3 * 44100);
    for (int k = 0; k < b.GetSize(); ++k)
        b.At(k) = 0.5 * std::sin(2 * M_PI * 3000 * k / kRate);
    ShowSpectrogram(true);
    TPlotWidget* box = m_pForm->Plot()->PaintBox;
    QVERIFY(box->isVisible());
    QVERIFY(!View()->TimeRuler->isVisible());
    QTRY_COMPARE(View()->Picture->mapTo(m_pForm, QPoint(0, 0)).x(),
                 box->mapTo(m_pForm, QPoint(0, 0)).x());
    QCOMPARE(View()->Picture->width(), box->width());
    Shot(QStringLiteral("spectrogram-both"));
    // Zooming the waveform zooms the spectrogram.
    Wheel(box, QPoint(box->width() / 2, 10), 3 * 120, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(View()->UpToDate(), 20000);
}

// Each change the window makes to the samples on its own thread, made while
// a picture is under way, first stops the worker (which the hold would see
// as samples changed under it), and the picture of the changed samples
// follows.
void SpectrogramViewTest::windowChangesWaitForThePicture() {
    Block& b = AddSignal("s", 5 * 44100);
    for (int k = 0; k < b.GetSize(); ++k)
        b.At(k) = 0.5 * std::sin(2 * M_PI * 1000 * k / kRate);
    ShowSpectrogram(true);
    TPlotWidget* box = m_pForm->Plot()->PaintBox;
    auto* value = Child<QLineEdit>(m_pForm, "SignValEdit");
    // Undo and Redo of a value change samples in place.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"Clear Signal", [&] { Child<QAction>(m_pForm, "ClearSignal")->trigger(); }},
        {"Set value",
         [&] {
             QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 3, 5));
             Child<QAction>(m_pForm, "ChangeValue")->trigger();
         }},
        {"value field",
         [&] {
             Child<QLineEdit>(m_pForm, "SignCntEdit")->setText(QStringLiteral("2"));
             value->setFocus();
             value->selectAll();
             QTest::keyClicks(value, QStringLiteral("0.25"));
             QTest::keyClick(value, Qt::Key_Return);
         }},
        {"Undo", [&] { Child<QAction>(m_pForm, "UndoAction")->trigger(); }},
        {"Redo", [&] { Child<QAction>(m_pForm, "RedoAction")->trigger(); }},
        {"size",
         [&] {
             Child<QTableWidget>(m_pForm, "SignalPropGrid")
                 ->item(1, 1)
                 ->setText(QStringLiteral("100000"));
         }},
    };
    const auto release = qScopeGuard([] { TSpectrogramWorker::HoldPictures(false); });
    double range = 100;
    for (const auto& [name, change] : changes) {
        const Block* before = AppSession().DataManager.FindBlock("s");
        const std::vector<double> samples(before->Data(), before->Data() + before->GetSize());
        TSpectrogramWorker::HoldPictures(true);
        range = range == 100 ? 80 : 100;
        View()->SetLevelRange(range);
        QTRY_VERIFY(TSpectrogramWorker::PictureHeld());
        change();
        TSpectrogramWorker::HoldPictures(false);
        const Block* after = AppSession().DataManager.FindBlock("s");
        QVERIFY2(after->GetSize() != static_cast<int>(samples.size()) ||
                     !std::equal(samples.begin(), samples.end(), after->Data()),
                 name);
        QTRY_VERIFY_WITH_TIMEOUT(View()->UpToDate(), 20000);
        QVERIFY2(!TSpectrogramWorker::SamplesChangedWhileHeld(), name);
    }
}

// The cells and the pictures kept count against the memory budget while
// the view holds them; a picture that does not fit says so and takes
// nothing beyond the budget.
void SpectrogramViewTest::picturesCountAgainstTheBudget() {
    const std::size_t before = BudgetBytesInUse();
    Block& b = AddSignal("s", 20 * 44100);
    for (int k = 0; k < b.GetSize(); ++k)
        b.At(k) = 0.5 * std::sin(2 * M_PI * 1000 * k / kRate);
    const std::size_t samples = BudgetBytesInUse() - before;
    ShowSpectrogram();
    const std::size_t cells = (b.GetSize() + 16 * 2048 - 1) / (16 * 2048) * (1025 * 4 + 1);
    const std::size_t picture = std::size_t{8} * View()->Shown()->width * View()->Shown()->height;
    QVERIFY(BudgetBytesInUse() - before >= samples + cells + picture);

    const auto restore = qScopeGuard([] { SetSampleBudget(0); });
    SetSampleBudget(BudgetBytesInUse() + picture / 2);
    View()->SetWindowLength(4096);
    QTRY_COMPARE_WITH_TIMEOUT(m_pDialogs->errors,
                              QStringList{QStringLiteral("Tondra: Out of memory")}, 20000);
    QVERIFY(BudgetBytesInUse() <= SampleBudget());
    QVERIFY(!View()->UpToDate());
    // Room again: the picture comes.
    SetSampleBudget(0);
    View()->SetWindowLength(2048);
    View()->SetWindowLength(4096);
    QTRY_VERIFY_WITH_TIMEOUT(View()->UpToDate(), 20000);
}

// tondra-run --spectrogram of the same signal at the picture's size gives
// the pixels the screen shows.
void SpectrogramViewTest::tondraRunDrawsTheSamePicture() {
    const char* script = "!create(s; 132300; 1/44100)\n"
                         "!Formula(s; 0.5*sin(2*Pi*1000*x) + 0.3*sin(2*Pi*(300+2000*x)*x))\n";
    std::string output;
    QVERIFY(RunFresh(AppSession(), script, output));
    ShowSpectrogram();
    const QImage shot = Shot(QStringLiteral("spectrogram-console-compared"));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("s.tnd")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    const QString png = dir.filePath(QStringLiteral("s.png"));
    QProcess run;
    run.start(QStringLiteral(TONDRA_BIN_DIR "/tondra-run"),
              {QStringLiteral("--spectrogram"),
               QStringLiteral("s=%1:%2x%3").arg(png).arg(shot.width()).arg(shot.height()),
               file.fileName()});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    const QImage console(png);
    QCOMPARE(console.size(), shot.size());
    const QImage a = console.convertToFormat(QImage::Format_RGB32);
    const QImage b = shot.convertToFormat(QImage::Format_RGB32);
    int differ = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (differ++ == 0)
                    first = QPoint(x, y);
            }
    QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ, the first at %2, %3")
                                         .arg(differ)
                                         .arg(first.x())
                                         .arg(first.y())));
}

QTEST_MAIN(SpectrogramViewTest)
#include "SpectrogramViewTest.moc"
