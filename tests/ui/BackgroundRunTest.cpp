// Runs off the window thread, driven through the real windows on the
// offscreen platform: a long convolution started with F5 keeps the windows
// painting and shows its progress; the Stop button, Escape and Ctrl+Break
// each end it at once with the output, the variables and the target signal
// as the statements before the stopped one left them; closing the main
// window during a run asks, then stops and closes; Exec in the signal window
// runs and stops the same way; the worker's questions to the user appear on
// the window thread; and the signal window refreshes after a run.
#include "FormWidgets.h"
#include "WindowFixture.h"

#include "script/Session.h"
#include "signal/Block.h"
#include "ui/common/BackgroundRun.h"
#include "ui/common/Forms.h"
#include "ui/common/RunPanel.h"
#include "ui/script/ScriptEditor.h"
#include "ui/script/SourceForm.h"
#include "ui/signal/ChannelForm.h"
#include "ui/signal/PlotWidget.h"
#include "ui/signal/TndrProp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Six statements; the last one, a 10^6 x 2*10^5 convolution into a, takes
// most of a minute.
const QString kLongScript = QStringLiteral("x=5\n!create(a;1000000)\n!create(k;200000)\n"
                                           "!Fill(a;1)\n!Fill(k;2)\n!Convolution(k;a)\ny=6");
// A stop must end the run within this time (the refresh of the windows
// included); the sanitizers' build runs everything about three times slower.
#ifdef TONDRA_SANITIZED
constexpr qint64 kStopMs = 600;
#else
constexpr qint64 kStopMs = 200;
#endif

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// True when every sample of `name` equals `value` and it has `size` of them.
bool SignalIs(const char* name, int size, double value) {
    const Block* b = AppSession().DataManager.FindBlock(name);
    if (b == nullptr || b->GetSize() != size)
        return false;
    for (int i = 0; i < size; ++i)
        if (b->At(i) != value)
            return false;
    return true;
}

} // namespace

class BackgroundRunTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void cleanup();

    void progressText_data();
    void progressText();
    void aStopEndsALongRunAtOnce_data();
    void aStopEndsALongRunAtOnce();
    void outputAppearsWhileTheRunGoesOn();
    void closingDuringARunAsksThenStopsAndCloses();
    void execRunsInTheBackgroundAndStops();
    void questionsOfTheWorkerAppearOnTheWindowThread();
    void signalWindowRefreshesAfterARun();

private:
    // Starts `script` with F5 and waits until its statement `statement` (the
    // convolution of kLongScript) runs.
    void StartLongRun(const QString& script = kLongScript, int statement = 6);
    // Runs `text` as File/Run does and waits for its end.
    void RunToEnd(const QString& text);
};

void BackgroundRunTest::cleanup() {
    m_pForms.reset();
    QCOMPARE(m_pDialogs->offThreadCalls, 0);
    TWindowFixture::cleanup();
}

void BackgroundRunTest::StartLongRun(const QString& script, int statement) {
    SourceForm->SourceMemo->setPlainText(script);
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_F5);
    QVERIFY(AppRunner().Busy());
    QTRY_VERIFY_WITH_TIMEOUT(AppSession().Control.GetProgress().statement == statement, 30000);
}

void BackgroundRunTest::RunToEnd(const QString& text) {
    SourceForm->SourceMemo->setPlainText(text);
    SourceForm->Run1->trigger();
    AppRunner().WaitForEnd();
}

void BackgroundRunTest::progressText_data() {
    QTest::addColumn<int>("statement");
    QTest::addColumn<int>("statements");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("text");
    QTest::newRow("statement") << 3 << 5 << -1.0 << "Statement 3 of 5";
    QTest::newRow("inside a function") << 3 << 5 << 0.4271 << "Statement 3 of 5, 42 %";
    QTest::newRow("no script") << 0 << 0 << -1.0 << "Working";
    QTest::newRow("wave file") << 0 << 0 << 0.999 << "Working, 99 %";
}

void BackgroundRunTest::progressText() {
    QFETCH(int, statement);
    QFETCH(int, statements);
    QFETCH(double, fraction);
    QFETCH(QString, text);
    TRunControl::Progress progress;
    progress.statement = statement;
    progress.statements = statements;
    progress.fraction = fraction;
    QCOMPARE(ProgressText(progress), text);
}

void BackgroundRunTest::aStopEndsALongRunAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Ctrl+Break") << "break";
}

void BackgroundRunTest::aStopEndsALongRunAtOnce() {
    QFETCH(QString, how);
    ShowSourceForm();
    TPaintCounter paints(SourceForm->SourceMemo->viewport());
    StartLongRun();

    // While it runs: progress, Stop, busy cursor, nothing that touches the
    // session, and a window that paints.
    QTRY_VERIFY(
        SourceForm->RunPanel->ProgressLabel->text().startsWith(QStringLiteral("Statement 6 of 7")));
    QVERIFY(SourceForm->RunPanel->isVisible());
    QVERIFY(SourceForm->RunPanel->StopButton->isVisible());
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QVERIFY(SourceForm->SourceMemo->isReadOnly());
    QVERIFY(!SourceForm->Run1->isEnabled());
    QVERIFY(!SourceForm->VarsListBox->isEnabled());
    // The signal window may be opened meanwhile; it waits for the run to
    // list the signals.
    QVERIFY(SourceForm->View1->isEnabled());
    SourceForm->View1->trigger();
    QVERIFY(DataPropForm->isVisible());
    QVERIFY(AppRunner().Busy());
    SourceForm->activateWindow();
    const int before = paints.paints;
    SourceForm->SourceMemo->viewport()->update();
    QTRY_VERIFY(paints.paints > before);
    SourceForm->resize(600, 450);
    QTRY_COMPARE(SourceForm->width(), 600);
    QVERIFY(AppRunner().Busy());

    QElapsedTimer clock;
    clock.start();
    if (how == QLatin1String("button"))
        QTest::mouseClick(SourceForm->RunPanel->StopButton, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(SourceForm->SourceMemo, Qt::Key_Escape);
    else
        QTest::keyClick(SourceForm->SourceMemo, Qt::Key_Pause, Qt::ControlModifier);
    AppRunner().WaitForEnd();
    const qint64 ms = clock.elapsed();
    QVERIFY2(ms <= kStopMs, qPrintable(QStringLiteral("the stop took %1 ms").arg(ms)));

    QCOMPARE(SourceForm->OutputMemo->toPlainText(), QStringLiteral("Stopped\n"));
    QVERIFY(Items(SourceForm->VarsListBox).contains(QStringLiteral("x=5")));
    QVERIFY(!Items(SourceForm->VarsListBox).contains(QStringLiteral("y=6")));
    QVERIFY(SignalIs("a", 1000000, 1.0));
    QVERIFY(SignalIs("k", 200000, 2.0));
    // The caret is at the statement that was running.
    QCOMPARE(SourceForm->SourceMemo->textCursor().position(),
             kLongScript.indexOf(QStringLiteral("!Convolution")));
    QVERIFY(!SourceForm->SourceMemo->isReadOnly());
    QVERIFY(SourceForm->Run1->isEnabled());
    QVERIFY(SourceForm->VarsListBox->isEnabled());
    QVERIFY(!SourceForm->RunPanel->isVisible());
    QVERIFY(Child<QComboBox>(DataPropForm, "DataComboBox")->findText(QStringLiteral("a")) >= 0);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(m_pDialogs->errors.isEmpty());
    // Escape has its old meaning again: nothing in the main window.
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_Escape);
    QVERIFY(SourceForm->isVisible());
}

// What the statements before the long one printed is in the output pane
// while it runs, and only once when the run has ended.
void BackgroundRunTest::outputAppearsWhileTheRunGoesOn() {
    ShowSourceForm();
    StartLongRun(QStringLiteral("x*2\n") + kLongScript + QStringLiteral("\nx"), 7);
    QTRY_COMPARE(SourceForm->OutputMemo->toPlainText(), QStringLiteral("0\n"));
    QVERIFY(AppRunner().Busy());
    AppRunner().RequestStop();
    AppRunner().WaitForEnd();
    QCOMPARE(SourceForm->OutputMemo->toPlainText(), QStringLiteral("0\nStopped\n"));
}

void BackgroundRunTest::closingDuringARunAsksThenStopsAndCloses() {
    ShowSourceForm();
    StartLongRun();
    m_pDialogs->yesNoAnswer = false;
    QVERIFY(!SourceForm->close());
    QVERIFY(AppRunner().Busy());

    // The convolution alone would take most of a minute.
    m_pDialogs->yesNoAnswer = true;
    SourceForm->close();
    QTRY_VERIFY_WITH_TIMEOUT(!SourceForm->isVisible(), 5000);
    QVERIFY(!AppRunner().Busy());
    QCOMPARE(m_pDialogs->questions,
             QStringList(2, QStringLiteral("Tondra: Really exit the program?\n\nThe run will be "
                                           "stopped, and the signals in memory lost.")));
    QCOMPARE(SourceForm->OutputMemo->toPlainText(), QStringLiteral("Stopped\n"));
    QVERIFY(SignalIs("a", 1000000, 1.0));
}

void BackgroundRunTest::execRunsInTheBackgroundAndStops() {
    ShowSourceForm();
    RunToEnd(QStringLiteral("!create(a;1000000)\n!create(k;200000)\n!Fill(a;1)\n!Fill(k;2)"));

    TDataPropForm* form = DataPropForm;
    form->ShowWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    Child<QComboBox>(form, "FuncComboBox")->setCurrentText(QStringLiteral("Convolution"));
    QTableWidget* grid = Child<QTableWidget>(form, "ParamStringGrid");
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString name = grid->item(row, 0)->text();
        if (name.startsWith(QLatin1String("source")))
            grid->item(row, 1)->setText(QStringLiteral("k"));
        else if (name.startsWith(QLatin1String("target")))
            grid->item(row, 1)->setText(QStringLiteral("a"));
    }
    TPaintCounter paints(Child<TPlotWidget>(form, "SignalPaintBox"));
    const QImage picture = Child<TPlotWidget>(form, "SignalPaintBox")->Image();
    QTest::mouseClick(Child<QPushButton>(form, "DoButton"), Qt::LeftButton);
    QVERIFY(AppRunner().Busy());
    QTRY_VERIFY(AppSession().Control.GetProgress().fraction > 0.0);
    QVERIFY(!Child<QPushButton>(form, "DoButton")->isEnabled());
    QVERIFY(!Child<QComboBox>(form, "DataComboBox")->isEnabled());
    QVERIFY(Child<TRunPanel>(form, "RunPanel")->isVisible());
    // The plot paints what it drew before the run.
    const int before = paints.paints;
    Child<TPlotWidget>(form, "SignalPaintBox")->update();
    QTRY_VERIFY(paints.paints > before);
    QCOMPARE(Child<TPlotWidget>(form, "SignalPaintBox")->Image(), picture);

    // Escape stops the run instead of closing the window.
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(form, Qt::Key_Escape);
    AppRunner().WaitForEnd();
    const qint64 ms = clock.elapsed();
    QVERIFY2(ms <= kStopMs, qPrintable(QStringLiteral("the stop took %1 ms").arg(ms)));
    QVERIFY(form->isVisible());
    QCOMPARE(Child<QStatusBar>(form, "StatusBar1")->currentMessage(), QStringLiteral("Stopped"));
    QVERIFY(SignalIs("a", 1000000, 1.0));
    QVERIFY(Child<QPushButton>(form, "DoButton")->isEnabled());
    QVERIFY(m_pDialogs->messages.isEmpty());
}

void BackgroundRunTest::questionsOfTheWorkerAppearOnTheWindowThread() {
    // A stereo file's channel question and a failed read's message box come
    // from the worker; a script's !show opens the signal window on its
    // signal as it is at that statement.
    ShowSourceForm();
    TDataPropForm* form = DataPropForm;
    form->ShowWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    bool asked = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        if (!ChannelForm->isVisible())
            return;
        answer.stop();
        asked = true;
        QTest::mouseClick(ChannelForm->RightButton, Qt::LeftButton);
    });
    answer.start(10);
    m_pDialogs->openAnswers << QStringLiteral(TONDRA_WAVE_DATA "/s16_stereo.wav");
    QTest::mouseClick(Child<QPushButton>(form, "WaveLoadButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QVERIFY(asked);
    QCOMPARE(AppSession().DataManager.FindBlock("s16_stereo")->At(1), -200.0); // the right channel

    // Escape at the question cancels the load: no signal, no message.
    const std::string names = AppSession().DataManager.GetNames();
    bool cancelled = false;
    QTimer cancel;
    connect(&cancel, &QTimer::timeout, this, [&] {
        if (!ChannelForm->isVisible())
            return;
        cancel.stop();
        cancelled = true;
        QTest::keyClick(ChannelForm, Qt::Key_Escape);
    });
    cancel.start(10);
    m_pDialogs->openAnswers << QStringLiteral(TONDRA_WAVE_DATA "/s16_stereo.wav");
    QTest::mouseClick(Child<QPushButton>(form, "WaveLoadButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QVERIFY(cancelled);
    QCOMPARE(AppSession().DataManager.GetNames(), names);
    QVERIFY(m_pDialogs->messages.isEmpty());

    m_pDialogs->openAnswers << QStringLiteral("/no/such/file.wav");
    QTest::mouseClick(Child<QPushButton>(form, "ImpButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QVERIFY(!m_pDialogs->messages.isEmpty());
    QVERIFY(m_pDialogs->messages.last().contains(QStringLiteral("Can not load")));

    form->hide();
    RunToEnd(QStringLiteral("!create(s;4)\n[s:1]=1\n!show(s)\n[s:1]=-1"));
    QVERIFY(form->isVisible());
    QCOMPARE(Child<QComboBox>(form, "DataComboBox")->currentText(), QStringLiteral("s"));
    QCOMPARE(AppSession().DataManager.FindBlock("s")->At(1), -1.0);
}

void BackgroundRunTest::signalWindowRefreshesAfterARun() {
    ShowSourceForm();
    RunToEnd(QStringLiteral("!create(s;8)\n!create(t;4)"));
    TDataPropForm* form = DataPropForm;
    form->ShowWindow();
    Child<QComboBox>(form, "DataComboBox")->setCurrentText(QStringLiteral("s"));
    QCOMPARE(Child<QTableWidget>(form, "SignalPropGrid")->item(1, 1)->text(), QStringLiteral("8"));
    Child<TPlotWidget>(form, "SignalPaintBox")->repaint();
    const QImage flat = Child<TPlotWidget>(form, "SignalPaintBox")->Image();

    // The main window runs while the signal window stays visible: a new
    // signal u becomes current, s grows and gets a peak.
    RunToEnd(QStringLiteral("!create(u;2)\n!create(s;16)\n[s:3]=1"));
    QCOMPARE(Child<QComboBox>(form, "DataComboBox")->count(), 3);
    QCOMPARE(Child<QComboBox>(form, "DataComboBox")->currentText(), QStringLiteral("s"));
    QCOMPARE(Child<QTableWidget>(form, "SignalPropGrid")->item(1, 1)->text(), QStringLiteral("16"));
    Child<TPlotWidget>(form, "SignalPaintBox")->repaint();
    QVERIFY(Child<TPlotWidget>(form, "SignalPaintBox")->Image() != flat);

    // A removed signal cannot stay selected: the current one is shown.
    RunToEnd(QStringLiteral("!remove(s)"));
    QCOMPARE(Child<QComboBox>(form, "DataComboBox")->count(), 2);
    QCOMPARE(Child<QComboBox>(form, "DataComboBox")->currentText(),
             QString::fromStdString(AppSession().DataManager.GetCurrent()));

    // Exec changes the shown signal: the plot shows the new samples.
    const QString shown = Child<QComboBox>(form, "DataComboBox")->currentText();
    Child<TPlotWidget>(form, "SignalPaintBox")->repaint();
    const QImage before = Child<TPlotWidget>(form, "SignalPaintBox")->Image();
    Child<QComboBox>(form, "FuncComboBox")->setCurrentText(QStringLiteral("Fill"));
    QTableWidget* grid = Child<QTableWidget>(form, "ParamStringGrid");
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString name = grid->item(row, 0)->text();
        if (name.startsWith(QLatin1String("target")))
            grid->item(row, 1)->setText(shown);
        else if (name.startsWith(QLatin1String("value")))
            grid->item(row, 1)->setText(QStringLiteral("0.5"));
    }
    QTest::mouseClick(Child<QPushButton>(form, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QCOMPARE(Child<QComboBox>(form, "DataComboBox")->currentText(), shown);
    Child<TPlotWidget>(form, "SignalPaintBox")->repaint();
    QVERIFY(Child<TPlotWidget>(form, "SignalPaintBox")->Image() != before);

    // Exec that fails: its message, and the window is refreshed all the same.
    Child<QComboBox>(form, "FuncComboBox")->setCurrentText(QStringLiteral("FFT"));
    grid->item(0, 1)->setText(QStringLiteral("nosuch"));
    QTest::mouseClick(Child<QPushButton>(form, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QCOMPARE(m_pDialogs->messages.size(), 1);
}

QTEST_MAIN(BackgroundRunTest)
#include "BackgroundRunTest.moc"
