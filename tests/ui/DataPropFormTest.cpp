// The signal window driven through its real widgets on the offscreen
// platform: activation, adding, deleting, renaming and resizing signals, the
// index and value fields, the parameter grid and Exec, the plot's mouse
// selection with its XOR marker, the pop-up menu, wave files on disk, and
// the Play button without a sound server.
#include "FormWidgets.h"
#include "WindowFixture.h"

#include "func/FuncBase.h"
#include "platform/Numbers.h"
#include "signal/PlotGeometry.h"
#include "ui/common/Forms.h"
#include "ui/common/UpDown.h"
#include "ui/script/SourceForm.h"
#include "ui/signal/PlotWidget.h"
#include "ui/signal/QtCanvas.h"
#include "ui/signal/TndrProp.h"
#include "wave/WaveTransfer.h"

#include "tests/support/RecordingCanvas.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QtEndian>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

// QTest::addColumn() and QFETCH accept only types known to Qt's meta-type system;
// shortSignalsShowAnEmptyPlot() passes its samples as such a column. The macro specialises a Qt
// template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// Registers a new signal with these samples. The object is passed on as a raw pointer and not
// deleted here. The returned reference is for filling in samples, interval or domain; after a
// resize, a deletion or an import the tests look the block up again by name.
Block& AddSignal(const std::string& name, const std::vector<double>& samples,
                 double interval = 1.0 / 44100) {
    auto* signal = new TBlock(static_cast<int>(samples.size()), interval, "sec");
    for (std::size_t i = 0; i < samples.size(); ++i)
        signal->GetBlock().At(static_cast<int>(i)) = samples[i];
    AppSession().DataManager.AddSignal(signal, name);
    return signal->GetBlock();
}

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// A cell without an item gives a text no test expects, so the comparison fails with a readable
// value instead of the test crashing on a null pointer.
QString Cell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item != nullptr ? item->text() : QStringLiteral("<none>");
}

// Pixels of the image that differ from white.
int Painted(const QImage& image, QRect area) {
    int count = 0;
    // Clipping keeps pixel() inside the image. An area wholly outside becomes empty, the loops do
    // not run and the count is 0.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

} // namespace

class DataPropFormTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void init();

    void activationOnEmptyRegistryCreatesData1();
    void deletingTheLastSignalCreatesANewOne();
    void activationSelectsTheCurrentNameExactly();
    void showCommandOpensTheWindowOnItsSignal();
    void escapeEndsAnEditNotTheWindow();
    void renameToATakenNameMakesItUnique();
    void resizeKeepsTheFirstSamples();
    void badSizesChangeNothing_data();
    void badSizesChangeNothing();
    void intervalAndUnitAreApplied();
    void spinnerCountsInSixteenBits();
    void indexBeyondTheEndShowsTheLastSample();
    void valueFieldReadsAnExpression_data();
    void valueFieldReadsAnExpression();
    void spinnerStoresTypedValueAtTheOldIndex();
    void parameterGridListsNamesWithPositions();
    void execRunsTheFunctionOrShowsItsMessage();
    void functionGridRefusesWhatAScriptWould_data();
    void functionGridRefusesWhatAScriptWould();
    void fieldsFollowTheSignalAfterEachAction();
    void clearAndDeleteAreUndone();
    void theIndexFieldKeepsItsWidth();
    void functionsSortedAndAMissingTargetOffersTheSignalShown();
    void twentyStepsUndoneAndRedoneGiveTheSamplesBack();
    void aStoppedExecCanBeUndone();
    void mousePressSelectsSampleAndValue_data();
    void mousePressSelectsSampleAndValue();
    void setValueAndClearSignal();
    void pressingTwiceLeavesOneCross();
    void shortSignalsShowAnEmptyPlot_data();
    void shortSignalsShowAnEmptyPlot();
    void qtCanvasPaintsWhatIsRecorded();
    void waveFilesRoundTrip();
    void saveTypesKeepTheSamples();
    void damagedFileLoadsWithANote();
    void playWithoutServerSaysSo();
    void playRefusesSignalsWithoutARate();
    void gridsWidenAndShowWholeTexts();
    void screenshot();

private:
    void Show();
    // A 300 x 200 plot of [0, 1, 0, -1], painted.
    Block& FourSamplePlot();

    // Set anew by init() before each test from the global DataPropForm; this class does not delete
    // it.
    TDataPropForm* m_pForm = nullptr;
    // One directory serves all tests of this object, so the tests that write files use different
    // names. It is removed with the object.
    QTemporaryDir m_Dir;
};

// QTest calls this before each test function. The base version has to run first: the global
// DataPropForm is read only after it.
void DataPropFormTest::init() {
    TWindowFixture::init();
    m_pForm = DataPropForm;
}

// Waits for the window to become active, because keyboard focus and the key events of the tests
// depend on it. A failed check here leaves only this helper: the test is marked as failed, yet its
// remaining lines still run.
void DataPropFormTest::Show() {
    m_pForm->ShowWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pForm));
}

// The signal has to exist before Show(), since activation on an empty registry would create
// data_1. The fixed size makes the coordinates predictable: four samples over 300 pixels put their
// marks at x 0, 100, 200 and 300. repaint() draws at once, so the picture is ready when the tests
// click or compare.
Block& DataPropFormTest::FourSamplePlot() {
    Block& b = AddSignal("four", {0, 1, 0, -1});
    Child<TPlotWidget>(m_pForm, "SignalPaintBox")->setFixedSize(300, 200);
    Show();
    Child<TPlotWidget>(m_pForm, "SignalPaintBox")->repaint();
    return b;
}

void DataPropFormTest::activationOnEmptyRegistryCreatesData1() {
    Show();
    QCOMPARE(Items(Child<QComboBox>(m_pForm, "DataComboBox")),
             QStringList{QStringLiteral("data_1")});
    QCOMPARE(Child<QComboBox>(m_pForm, "DataComboBox")->currentText(), QStringLiteral("data_1"));
    const Block* b = AppSession().DataManager.FindBlock("data_1");
    QVERIFY(b != nullptr);
    QCOMPARE(b->GetSize(), 1024);
    QCOMPARE(b->Interval(), 1.0 / 44100);
    QCOMPARE(b->Unit(), std::string("sec"));
    // Both extremes at 0 mean that the new signal is silent.
    QCOMPARE(b->MinMax(0, -1).dMax, 0.0);
    QCOMPARE(b->MinMax(0, -1).dMin, 0.0);
    // The rows of the property grid in order: name, size, unit, interval. The interval goes
    // through FloatToStr(), so the test expects the program's own number format and not a fixed
    // text.
    const QStringList expected{"data_1", "1024", "sec",
                               QString::fromStdString(FloatToStr(1.0 / 44100))};
    for (int row = 0; row < 4; ++row)
        QCOMPARE(Cell(Child<QTableWidget>(m_pForm, "SignalPropGrid"), row, 1), expected[row]);
    QCOMPARE(Cell(Child<QTableWidget>(m_pForm, "SignalPropGrid"), 3, 0),
             QStringLiteral("Interval X"));
    QVERIFY(m_pDialogs->errors.isEmpty());
}

void DataPropFormTest::deletingTheLastSignalCreatesANewOne() {
    AddSignal("only", {1, 2, 3});
    Show();
    // Deleting the last signal runs into the same rule as opening the window on an empty registry:
    // a fresh data_1 with 1024 samples takes its place, so the window has a signal to show.
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DelButton"), Qt::LeftButton);
    QVERIFY(AppSession().DataManager.FindSignal("only") == nullptr);
    QCOMPARE(Items(Child<QComboBox>(m_pForm, "DataComboBox")),
             QStringList{QStringLiteral("data_1")});
    QCOMPARE(AppSession().DataManager.GetCurrent(), std::string("data_1"));
    QCOMPARE(AppSession().DataManager.FindBlock("data_1")->GetSize(), 1024);

    // data_1 is taken by now, so the next free number is used.
    QTest::mouseClick(Child<QPushButton>(m_pForm, "AddButton"), Qt::LeftButton);
    QCOMPARE(Child<QComboBox>(m_pForm, "DataComboBox")->currentText(), QStringLiteral("data_2"));
}

// The two names differ only in case. A search that ignored case would stop at A, the first entry,
// although a is current.
void DataPropFormTest::activationSelectsTheCurrentNameExactly() {
    AddSignal("A", {1, 2});
    AddSignal("a", {3, 4});
    AppSession().DataManager.SetCurrent("a");
    Show();
    QCOMPARE(Items(Child<QComboBox>(m_pForm, "DataComboBox")), (QStringList{"A", "a"}));
    QCOMPARE(Child<QComboBox>(m_pForm, "DataComboBox")->currentText(), QStringLiteral("a"));

    // The other direction: choosing an entry in the list makes that signal current in the session
    // and refills the grid.
    Child<QComboBox>(m_pForm, "DataComboBox")->setCurrentIndex(0);
    QCOMPARE(AppSession().DataManager.GetCurrent(), std::string("A"));
    QCOMPARE(Cell(Child<QTableWidget>(m_pForm, "SignalPropGrid"), 0, 1), QStringLiteral("A"));
}

// The signals have different sizes, so the 2 in the size row proves that the grid belongs to x and
// was not left on y.
void DataPropFormTest::showCommandOpensTheWindowOnItsSignal() {
    AddSignal("x", {1, 2});
    AddSignal("y", {1, 2, 3});
    bool ran = false;
    // The callback hands over the result itself, so the check fails both when the script failed
    // and when the callback was not called. It writes to a local variable, which is why the run
    // has to end before the function returns.
    SourceForm->RunSource("!show(x)", [&](bool ok, int, const std::string&) { ran = ok; });
    AppRunner().WaitForEnd();
    QVERIFY(ran);
    QVERIFY(m_pForm->isVisible());
    QCOMPARE(Child<QComboBox>(m_pForm, "DataComboBox")->currentText(), QStringLiteral("x"));
    QCOMPARE(Cell(Child<QTableWidget>(m_pForm, "SignalPropGrid"), 1, 1), QStringLiteral("2"));
}

void DataPropFormTest::escapeEndsAnEditNotTheWindow() {
    AddSignal("a", {1, 2, 3});
    Show();
    auto* grid = Child<QTableWidget>(m_pForm, "SignalPropGrid");
    // Escape in a cell's editor ends the edit and keeps the value.
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    grid->editItem(grid->item(1, 1));
    // The cell's editor is a child widget the view creates and focuses. The check below makes sure
    // the keys go to it: typed into the grid itself they would test something else.
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor != nullptr && editor != grid);
    QTest::keyClicks(editor, QStringLiteral("99"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(m_pForm->isVisible());
    QCOMPARE(Cell(grid, 1, 1), QStringLiteral("3"));
    QCOMPARE(AppSession().DataManager.FindBlock("a")->GetSize(), 3);
    // Without one, Escape leaves the window open; Ctrl+W closes it.
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(m_pForm->isVisible());
    QTest::keyClick(grid, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!m_pForm->isVisible());
}

// Both names would be b after the edit. The sizes tell who gave way: the renamed signal with 3
// samples became b_1, and the older b still has its single sample.
void DataPropFormTest::renameToATakenNameMakesItUnique() {
    AddSignal("b", {7});
    AddSignal("a", {1, 2, 3});
    Show();
    Child<QTableWidget>(m_pForm, "SignalPropGrid")->item(0, 1)->setText(QStringLiteral("b"));
    QCOMPARE(Items(Child<QComboBox>(m_pForm, "DataComboBox")), (QStringList{"b", "b_1"}));
    QCOMPARE(Child<QComboBox>(m_pForm, "DataComboBox")->currentText(), QStringLiteral("b_1"));
    QCOMPARE(Cell(Child<QTableWidget>(m_pForm, "SignalPropGrid"), 0, 1), QStringLiteral("b_1"));
    QCOMPARE(AppSession().DataManager.FindBlock("b_1")->GetSize(), 3);
    QCOMPARE(AppSession().DataManager.FindBlock("b")->GetSize(), 1);
}

void DataPropFormTest::resizeKeepsTheFirstSamples() {
    Block& b = AddSignal("s", std::vector<double>(1024, 0.0));
    // Each sample holds its own index, so the 99.0 at index 99 proves that the start of the signal
    // was kept and not its end or a resampled version.
    for (int i = 0; i < 1024; ++i)
        b.At(i) = i;
    b.Interval() = 0.25;
    Show();
    Child<QTableWidget>(m_pForm, "SignalPropGrid")->item(1, 1)->setText(QStringLiteral("100"));
    // Looked up again by name, because the reference from before the resize may no longer be the
    // signal's block. The interval of 0.25 differs from the default and so shows that it was
    // carried over.
    const Block* r = AppSession().DataManager.FindBlock("s");
    QCOMPARE(r->GetSize(), 100);
    QCOMPARE(r->At(99), 99.0);
    QCOMPARE(r->Interval(), 0.25);
    QCOMPARE(Cell(Child<QTableWidget>(m_pForm, "SignalPropGrid"), 1, 1), QStringLiteral("100"));
}

// Two ways of refusing. A text that is no whole number is reported in the status bar; a whole
// number that is no possible size, 0 or less, brings a message box.
void DataPropFormTest::badSizesChangeNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a number") << "abc"
                                  << "Size: 'abc' is not a valid integer value"
                                  << "";
    QTest::newRow("zero") << "0"
                          << ""
                          << "Tondra: Illegal signal size";
    QTest::newRow("negative") << "-5"
                              << ""
                              << "Tondra: Illegal signal size";
}

void DataPropFormTest::badSizesChangeNothing() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, message);
    AddSignal("s", {1, 2, 3, 4});
    Show();
    Child<QTableWidget>(m_pForm, "SignalPropGrid")->item(1, 1)->setText(text);
    QCOMPARE(AppSession().DataManager.FindBlock("s")->GetSize(), 4);
    QCOMPARE(AppSession().DataManager.FindBlock("s")->At(3), 4.0);
    // A text that is no whole number is refused in place: the cell is
    // marked and the status bar says why; no box.
    QVERIFY(m_pDialogs->errors.isEmpty());
    // Two checks in one. With an expected error the status bar must show exactly that text.
    // Without one the right side is false, so the status bar must differ from the empty text, that
    // is, it has to go on showing something.
    QCOMPARE(Child<QStatusBar>(m_pForm, "StatusBar1")->currentMessage() == error, !error.isEmpty());
    QCOMPARE(m_pDialogs->messages, message.isEmpty() ? QStringList() : QStringList{message});
}

void DataPropFormTest::intervalAndUnitAreApplied() {
    AddSignal("s", {1, 2});
    Show();
    // An untouched cell keeps the interval exact, not rounded to its text.
    LeaveFocus(Child<QTableWidget>(m_pForm, "SignalPropGrid"));
    // Leaving the grid must not write the cell's text back: the text is a rounded form of 1/44100,
    // and reading it in again would shift the interval a little.
    QCOMPARE(AppSession().DataManager.FindBlock("s")->Interval(), 1.0 / 44100);
    Child<QTableWidget>(m_pForm, "SignalPropGrid")->item(3, 1)->setText(QStringLiteral("0.5"));
    Child<QTableWidget>(m_pForm, "SignalPropGrid")
        ->item(2, 1)
        ->setText(QStringLiteral("millimetres"));
    const Block* b = AppSession().DataManager.FindBlock("s");
    QCOMPARE(b->Interval(), 0.5);
    // The unit is cut to ten characters: millimetres has eleven and loses its s.
    QCOMPARE(b->Unit(), std::string("millimetre"));

    // The cell takes an expression, as a script's interval does; what a
    // script would refuse, and intervals of 0 or less, are refused in
    // place with the reason, and the interval stays.
    QTableWidgetItem* cell = Child<QTableWidget>(m_pForm, "SignalPropGrid")->item(3, 1);
    cell->setText(QStringLiteral("1/44100"));
    QCOMPARE(b->Interval(), 1.0 / 44100);
    // Each text is typed over the one before while the interval stays at 1/44100, the last value
    // accepted. The first two fail in the expression parser; the other two are proper numbers and
    // fail on the sign check.
    const struct {
        const char* typed;
        const char* reason;
    } refused[] = {{"x1", "Cannot parse 1"},
                   {"zz/2", "zz is not defined"},
                   {"0", "The interval must be greater than 0"},
                   {"-1/8", "The interval must be greater than 0"}};
    for (const auto& r : refused) {
        cell->setText(QString::fromLatin1(r.typed));
        QCOMPARE(b->Interval(), 1.0 / 44100);
        QCOMPARE(Child<QStatusBar>(m_pForm, "StatusBar1")->currentMessage(),
                 QStringLiteral("Interval X: ") + QString::fromLatin1(r.reason));
        // The cell's tooltip holds the bare reason; the status bar puts the name of the row before
        // it.
        QCOMPARE(cell->toolTip(), QString::fromLatin1(r.reason));
    }
    QVERIFY(m_pDialogs->errors.isEmpty());
    cell->setText(QStringLiteral("0.25"));
    QCOMPARE(b->Interval(), 0.25);
    // An accepted value also takes the old reason off the cell.
    QCOMPARE(cell->toolTip(), QString());
}

// The spinner holds a signed 16-bit number, 32767 at most. The signal edge has 32768 samples, so
// its last index is just that limit and the spinner still serves it. The signal long goes up to
// index 39999, which the spinner cannot reach, so it is hidden.
void DataPropFormTest::spinnerCountsInSixteenBits() {
    AddSignal("long", std::vector<double>(40000, 0.0));
    AddSignal("edge", std::vector<double>(32768, 0.0));
    Show();
    QVERIFY(!Child<TUpDown>(m_pForm, "CntEditUpDown")->isHidden());
    Child<QLineEdit>(m_pForm, "SignCntEdit")->setText(QStringLiteral("32766"));
    Child<TUpDown>(m_pForm, "CntEditUpDown")->UpButton->click();
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("32767"));
    // At the limit another click changes nothing; a 16-bit counter that wrapped round would give
    // -32768.
    Child<TUpDown>(m_pForm, "CntEditUpDown")->UpButton->click();
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("32767"));

    Child<QComboBox>(m_pForm, "DataComboBox")->setCurrentText(QStringLiteral("long"));
    QVERIFY(Child<TUpDown>(m_pForm, "CntEditUpDown")->isHidden());
    // Detached: the Up key no longer steps the index.
    Child<QLineEdit>(m_pForm, "SignCntEdit")->setFocus();
    QTest::keyClick(Child<QLineEdit>(m_pForm, "SignCntEdit"), Qt::Key_Up);
    // Index 32767 exists in long too, so switching the signal had no reason to change the field,
    // and the Up key must not either.
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("32767"));
}

void DataPropFormTest::indexBeyondTheEndShowsTheLastSample() {
    Block& b = AddSignal("s", std::vector<double>(1024, 0.0));
    b.At(1023) = 7.5;
    Show();
    // Checked as it is typed and said beside the field, without a box;
    // Enter takes the nearest sample.
    QLineEdit* index = Child<QLineEdit>(m_pForm, "SignCntEdit");
    index->setFocus();
    // setText() alone already triggers the check, as typing would: the label reports the valid
    // range while the field keeps 5000.
    index->setText(QStringLiteral("5000"));
    QCOMPARE(Child<QLabel>(m_pForm, "PhysLabel")->text(),
             QStringLiteral("No sample 5000: 0 to 1023"));
    QTest::keyClick(index, Qt::Key_Return);
    QCOMPARE(index->text(), QStringLiteral("1023"));
    // 1023 / 44100 = 0.0231973 with six significant digits, followed by the signal's unit.
    QCOMPARE(Child<QLabel>(m_pForm, "PhysLabel")->text(), QStringLiteral("0.0231973 sec"));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignValEdit")->text(), QStringLiteral("7.5"));
    QCOMPARE(QApplication::focusWidget(), index);

    // Unlike a number that is too large, a text that is no number has no nearest sample. Enter
    // leaves it in the field, and the value shown stays that of the last valid index.
    for (const QString& typed : {QString(), QStringLiteral("12a")}) {
        index->setText(typed);
        QCOMPARE(Child<QLabel>(m_pForm, "PhysLabel")->text(),
                 QStringLiteral("'%1' is not a valid integer value").arg(typed));
        QTest::keyClick(index, Qt::Key_Return);
        QCOMPARE(index->text(), typed);
        QCOMPARE(Child<QLineEdit>(m_pForm, "SignValEdit")->text(), QStringLiteral("7.5"));
    }
    // Leaving the field with the bad text still in it must not bring up a box either.
    LeaveFocus(index);
    QVERIFY(m_pDialogs->errors.isEmpty());
}

// The signal is filled with 9, so a stored 9 in a row with a reason means that the sample was left
// alone. 1e3 is read as one number, while 2e has no digits after the e and fails on the e.
void DataPropFormTest::valueFieldReadsAnExpression_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("reason");
    QTest::newRow("product") << "2*3" << 6.0 << "";
    QTest::newRow("constant") << "Pi/4" << 0.785398163397448 << "";
    QTest::newRow("exponent") << "1e3" << 1000.0 << "";
    QTest::newRow("e alone after a number") << "2e" << 9.0 << "Cannot parse e";
    QTest::newRow("unknown name") << "abc" << 9.0 << "abc is not defined";
    QTest::newRow("open bracket") << "sin(1" << 9.0 << "Unmatching braces";
    QTest::newRow("closing bracket") << "2)" << 9.0 << "Internal brackets stack underflow";
}

void DataPropFormTest::valueFieldReadsAnExpression() {
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, reason);
    AddSignal("s", {9, 9, 9, 9});
    Show();
    Child<QLineEdit>(m_pForm, "SignCntEdit")->setText(QStringLiteral("2"));
    Child<QLineEdit>(m_pForm, "SignValEdit")->setFocus();
    // Selecting the old text makes the typed keys replace it instead of being added to it.
    Child<QLineEdit>(m_pForm, "SignValEdit")->selectAll();
    QTest::keyClicks(Child<QLineEdit>(m_pForm, "SignValEdit"), typed);
    QTest::keyClick(Child<QLineEdit>(m_pForm, "SignValEdit"), Qt::Key_Return);
    const Block* b = AppSession().DataManager.FindBlock("s");
    QCOMPARE(b->At(2), stored);
    // The neighbouring sample shows that the value went to index 2 alone.
    QCOMPARE(b->At(1), 9.0);
    // A refused text stays in the field, its reason in the status bar.
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignValEdit")->isModified(), !reason.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(Child<QStatusBar>(m_pForm, "StatusBar1")->currentMessage(),
                 QStringLiteral("Value: ") + reason);
}

// The value is typed but not confirmed with Enter, and then the spinner is clicked. The form has
// to store the 4 at index 1 before it moves on to index 2; the other order would put it into the
// next sample. The field then shows the 0 of sample 2.
void DataPropFormTest::spinnerStoresTypedValueAtTheOldIndex() {
    AddSignal("s", {0, 0, 0, 0});
    Show();
    Child<QLineEdit>(m_pForm, "SignCntEdit")->setText(QStringLiteral("1"));
    Child<QLineEdit>(m_pForm, "SignValEdit")->setFocus();
    QTest::keyClicks(Child<QLineEdit>(m_pForm, "SignValEdit"), QStringLiteral("4"));
    Child<TUpDown>(m_pForm, "CntEditUpDown")->UpButton->click();
    const Block* b = AppSession().DataManager.FindBlock("s");
    QCOMPARE(b->At(1), 4.0);
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("2"));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignValEdit")->text(), QStringLiteral("0"));
}

// The rows follow the order a script gives the parameters. A cell that names
// a signal is edited in a list of the registered signals that also takes a
// typed name; the other cells in a plain field.
void DataPropFormTest::parameterGridListsNamesWithPositions() {
    AddSignal("a", {1, 2});
    AddSignal("b", {0, 0});
    Show();
    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("Fill"));
    QTableWidget* grid = Child<QTableWidget>(m_pForm, "ParamStringGrid");
    QCOMPARE(grid->rowCount(), 4);
    // The number in brackets is the parameter's position in a script call, counted from 0.
    const QStringList names{"target (0)", "value (1)", "first (2)", "last (3)"};
    for (int row = 0; row < 4; ++row)
        QCOMPARE(Cell(grid, row, 0), names[row]);
    const TFuncBase* fill = AppSession().FuncManager.FindFunction("Fill");
    QCOMPARE(Cell(grid, 1, 1), QString::fromStdString(fill->GetParam("value")->AsText()));
    QCOMPARE(Child<QStatusBar>(m_pForm, "StatusBar1")->currentMessage(),
             QString::fromStdString(fill->GetDescription()));

    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("Copy"));
    QStringList copyRows;
    for (int row = 0; row < grid->rowCount(); ++row)
        copyRows << Cell(grid, row, 0);
    QCOMPARE(copyRows,
             (QStringList{"target (0)", "source (1)", "first (2)", "last (3)", "dest (4)"}));
    // The editor of a cell (it opens when the cell becomes current); moving
    // to another cell puts its text there.
    auto edit = [grid](int row) {
        grid->setCurrentCell(row, 1);
        const QModelIndex cell = grid->model()->index(row, 1);
        if (grid->indexWidget(cell) == nullptr)
            grid->edit(cell);
        return grid->indexWidget(cell);
    };
    auto* target = qobject_cast<QComboBox*>(edit(0));
    QVERIFY(target != nullptr);
    QVERIFY(target->isEditable());
    QCOMPARE(Items(target), Items(Child<QComboBox>(m_pForm, "DataComboBox")));
    // Choosing the entry changes only the editor. The cell has the text once edit(1) has moved on,
    // so it is checked after that.
    target->setCurrentIndex(target->findText(QStringLiteral("b")));
    auto* source = qobject_cast<QComboBox*>(edit(1));
    QVERIFY(source != nullptr);
    QCOMPARE(Cell(grid, 0, 1), QStringLiteral("b"));
    source->lineEdit()->selectAll();
    // A name that is not registered is accepted in the cell, since the signal might be created
    // before the function runs. Only Exec complains when it does not find it.
    QTest::keyClicks(source->lineEdit(), QStringLiteral("later"));
    QVERIFY(qobject_cast<QComboBox*>(edit(2)) == nullptr);
    QCOMPARE(Cell(grid, 1, 1), QStringLiteral("later"));
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QCOMPARE(m_pDialogs->messages, QStringList{QStringLiteral("Tondra: Signal not found: later")});

    source = qobject_cast<QComboBox*>(edit(1));
    source->setCurrentIndex(source->findText(QStringLiteral("a")));
    // Moves on only to commit the chosen source; without it Exec might still read the old name
    // from the cell.
    edit(2);
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    // Copy went from a to b: the second sample of a is 2, that of b was 0.
    QCOMPARE(AppSession().DataManager.FindBlock("b")->At(1), 2.0);

    // Formula's expression is text, not a signal.
    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("Formula"));
    QCOMPARE(Cell(grid, 1, 0), QStringLiteral("expression (1)"));
    QVERIFY(qobject_cast<QComboBox*>(edit(1)) == nullptr);
    QVERIFY(qobject_cast<QComboBox*>(edit(0)) != nullptr);
}

void DataPropFormTest::execRunsTheFunctionOrShowsItsMessage() {
    AddSignal("odd", std::vector<double>(1000, 1.0));
    AddSignal("s", {0, 0, 0, 0});
    Show();
    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("Fill"));
    QTableWidget* grid = Child<QTableWidget>(m_pForm, "ParamStringGrid");
    grid->item(0, 1)->setText(QStringLiteral("s"));
    grid->item(1, 1)->setText(QStringLiteral("2.5"));
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QVERIFY(m_pDialogs->messages.isEmpty());
    QCOMPARE(AppSession().DataManager.FindBlock("s")->At(3), 2.5);
    // The values stay with the function for the next time it is chosen.
    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("FFT"));
    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("Fill"));
    QCOMPARE(Cell(grid, 1, 1), QStringLiteral("2.5"));

    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("FFT"));
    // 1000 is not a power of two, so the transform refuses the signal and names its size; the
    // samples stay as they were.
    grid->item(0, 1)->setText(QStringLiteral("odd"));
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QCOMPARE(m_pDialogs->messages,
             QStringList{QStringLiteral("Tondra: Signal size is not 2^M 1000")});
    QCOMPARE(AppSession().DataManager.FindBlock("odd")->At(0), 1.0);

    // Formula's expression is edited as text (rows: target, expression,
    // first, last); a malformed one shows the parser's message.
    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("Formula"));
    // y is the target's own sample and n its index. At n = 3 the target holds 2.5 from the Fill
    // above and odd holds 1, so the result is 4 * 2.5 + 1 = 11.
    grid->item(1, 1)->setText(QStringLiteral("(n+1)*y+[odd:n]"));
    grid->item(0, 1)->setText(QStringLiteral("s"));
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QCOMPARE(AppSession().DataManager.FindBlock("s")->At(3), 11.0);
    // Two numbers without an operator between them: the parser takes the 2 and stops at the 3.
    grid->item(1, 1)->setText(QStringLiteral("2 3"));
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QCOMPARE(m_pDialogs->messages.last(), QStringLiteral("Tondra: Cannot parse 3"));
}

void DataPropFormTest::functionGridRefusesWhatAScriptWould_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    // Fill's rows: target, value, first, last.
    QTest::newRow("unknown name as value") << 1 << "abc"
                                           << "value (1): abc is not defined";
    QTest::newRow("expression as index") << 2 << "Pi/4"
                                         << "first (2): 'Pi/4' is not a valid integer value";
    QTest::newRow("open bracket in a name") << 0 << "s("
                                            << "target (0): Unmatching braces";
    QTest::newRow("open bracket in a value") << 1 << "(1+2"
                                             << "value (1): Unmatching braces";
}

// A value the script would refuse is refused in its cell, with the
// script's message, and Exec runs nothing; an expression is taken.
void DataPropFormTest::functionGridRefusesWhatAScriptWould() {
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    AddSignal("s", {0, 0, 0, 0});
    Show();
    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("Fill"));
    QTableWidget* grid = Child<QTableWidget>(m_pForm, "ParamStringGrid");
    grid->item(0, 1)->setText(QStringLiteral("s"));
    // All cells get valid values first, and then the row under test is overwritten, so it is the
    // only cause of the refusal. For row 1 this replaces 2*Pi itself.
    grid->item(1, 1)->setText(QStringLiteral("2*Pi"));
    grid->item(row, 1)->setText(typed);
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    // The cells are checked before a run is started, so there is no worker to wait for and the
    // result can be read at once.
    QVERIFY(!AppRunner().Busy());
    QCOMPARE(Child<QStatusBar>(m_pForm, "StatusBar1")->currentMessage(), reason);
    QCOMPARE(AppSession().DataManager.FindBlock("s")->At(0), 0.0);
    QVERIFY(m_pDialogs->messages.isEmpty());
    const TFuncBase* fill = AppSession().FuncManager.FindFunction("Fill");
    // The function's parameter is still 0, also in the rows where 2*Pi in the value cell was
    // valid: one bad cell keeps every other value from being taken over too.
    QCOMPARE(fill->GetParam("value")->GetDbl(), 0.0);

    // All three cells the rows may have spoiled are put right, so the same code serves each row of
    // the table.
    grid->item(2, 1)->setText(QStringLiteral("0"));
    grid->item(0, 1)->setText(QStringLiteral("s"));
    grid->item(1, 1)->setText(QStringLiteral("2*Pi"));
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QCOMPARE(AppSession().DataManager.FindBlock("s")->At(3), 2 * M_PI);
    // Once its value is accepted the cell loses the reason it carried as a tooltip.
    QCOMPARE(grid->item(row, 1)->toolTip(), QString());
}

// The index, its time, the value field and the reading follow the current
// signal after switching, Clear, Delete and Exec.
void DataPropFormTest::fieldsFollowTheSignalAfterEachAction() {
    Block& s = AddSignal("s", {1, 2, 3, 4, 5, 6});
    // With half a second per sample, index 4 is shown as 2 sec. The signal t keeps the default
    // interval, so its time also shows whether the right interval was used.
    s.Interval() = 0.5;
    AddSignal("t", {10, 20, 30});
    AppSession().DataManager.SetCurrent("s");
    Show();
    QLineEdit* index = Child<QLineEdit>(m_pForm, "SignCntEdit");
    QLineEdit* value = Child<QLineEdit>(m_pForm, "SignValEdit");
    QLabel* time = Child<QLabel>(m_pForm, "PhysLabel");
    index->setText(QStringLiteral("4"));
    QTest::keyClick(index, Qt::Key_Return);
    QCOMPARE(value->text(), QStringLiteral("5"));
    QCOMPARE(time->text(), QStringLiteral("2 sec"));

    // t has no sample 4: its last one.
    Child<QComboBox>(m_pForm, "DataComboBox")->setCurrentText(QStringLiteral("t"));
    QCOMPARE(index->text(), QStringLiteral("2"));
    QCOMPARE(value->text(), QStringLiteral("30"));
    QCOMPARE(time->text(), QString::fromStdString(FormatG(2.0 / 44100) + " sec"));

    // The index was moved back to 2 for t and stays there: s shows its third sample, 3, and not
    // the 5 that was selected before.
    Child<QComboBox>(m_pForm, "DataComboBox")->setCurrentText(QStringLiteral("s"));
    QCOMPARE(value->text(), QStringLiteral("3"));
    Child<QAction>(m_pForm, "ClearSignal")->trigger();
    QCOMPARE(value->text(), QStringLiteral("0"));

    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("Fill"));
    QTableWidget* grid = Child<QTableWidget>(m_pForm, "ParamStringGrid");
    grid->item(0, 1)->setText(QStringLiteral("s"));
    grid->item(1, 1)->setText(QStringLiteral("7"));
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QCOMPARE(value->text(), QStringLiteral("7"));

    // Deleting s switches to the remaining t. The index 2 is still valid there, so only the value
    // changes, from 7 to 30.
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DelButton"), Qt::LeftButton);
    QCOMPARE(Child<QComboBox>(m_pForm, "DataComboBox")->currentText(), QStringLiteral("t"));
    QCOMPARE(value->text(), QStringLiteral("30"));
    QCOMPARE(index->text(), QStringLiteral("2"));
}

// Clear Signal and Delete act at once and say so; Ctrl+Z brings the
// signal back as it was.
void DataPropFormTest::clearAndDeleteAreUndone() {
    AddSignal("s", {1, 2, 3});
    AddSignal("t", {4, 5});
    AppSession().DataManager.SetCurrent("s");
    Show();
    // The plot gets the focus so that Ctrl+Z reaches the window's history; a text field would use
    // the key for its own undo.
    Child<TPlotWidget>(m_pForm, "SignalPaintBox")->setFocus();
    Child<QAction>(m_pForm, "ClearSignal")->trigger();
    QCOMPARE(AppSession().DataManager.FindBlock("s")->At(2), 0.0);
    QCOMPARE(Child<QStatusBar>(m_pForm, "StatusBar1")->currentMessage(),
             QStringLiteral("Clear Signal s done; Ctrl+Z undoes it"));
    QTest::keyClick(Child<TPlotWidget>(m_pForm, "SignalPaintBox"), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(AppSession().DataManager.FindBlock("s")->At(2), 3.0);
    QCOMPARE(Child<QStatusBar>(m_pForm, "StatusBar1")->currentMessage(),
             QStringLiteral("Undid Clear Signal s; Ctrl+Shift+Z redoes it"));
    // Clearing was the only step so far. Once it is undone nothing is left to undo, so adding the
    // signals from the test left no steps of its own.
    QVERIFY(!Child<QAction>(m_pForm, "UndoAction")->isEnabled());

    QTest::mouseClick(Child<QPushButton>(m_pForm, "DelButton"), Qt::LeftButton);
    QCOMPARE(AppSession().DataManager.FindBlock("s"), nullptr);
    // The step names the signal even though it no longer exists in the session.
    QCOMPARE(Child<QAction>(m_pForm, "UndoAction")->text(), QStringLiteral("Undo Delete s"));
    Child<TPlotWidget>(m_pForm, "SignalPaintBox")->setFocus();
    QTest::keyClick(Child<TPlotWidget>(m_pForm, "SignalPaintBox"), Qt::Key_Z, Qt::ControlModifier);
    const Block* back = AppSession().DataManager.FindBlock("s");
    QVERIFY(back != nullptr);
    QCOMPARE(back->GetSize(), 3);
    QCOMPARE(back->At(1), 2.0);
    // Undo brings the signal back and also selects it again, although Delete had moved the window
    // to t.
    QCOMPARE(Child<QComboBox>(m_pForm, "DataComboBox")->currentText(), QStringLiteral("s"));
    QVERIFY(m_pDialogs->messages.isEmpty());
}

// The index's message beside it, however long, takes no room from it.
void DataPropFormTest::theIndexFieldKeepsItsWidth() {
    AddSignal("s", std::vector<double>(100, 0.0));
    Show();
    auto* index = Child<QLineEdit>(m_pForm, "SignCntEdit");
    index->setText(QStringLiteral("5"));
    // The layout is worked out when events are processed. Both widths are measured after that,
    // else the second could be the one from before the long message.
    QApplication::processEvents();
    const int width = index->width();
    // Twenty digits do not fit an int, so this counts as no valid number, and the message quoting
    // it is much longer than the time shown for index 5.
    index->setText(QStringLiteral("12345678901234567890"));
    QVERIFY(Child<QLabel>(m_pForm, "PhysLabel")
                ->text()
                .endsWith(QStringLiteral("not a valid integer value")));
    QApplication::processEvents();
    QCOMPARE(index->width(), width);
}

// The function list reads alphabetically; a function whose target names no
// signal offers the one shown, so that Exec works on it at once.
void DataPropFormTest::functionsSortedAndAMissingTargetOffersTheSignalShown() {
    AddSignal("s", {1, 2});
    Show();
    QStringList names = Items(Child<QComboBox>(m_pForm, "FuncComboBox"));
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    // The order ignores case, and the test compares it with a sorted copy, so a new function needs
    // no change here.
    QCOMPARE(names, sorted);
    QCOMPARE(names.front(), QStringLiteral("Abs"));
    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("AddVal"));
    QTableWidget* grid = Child<QTableWidget>(m_pForm, "ParamStringGrid");
    // AddVal's rows: target, value.
    QCOMPARE(Cell(grid, 0, 1), QStringLiteral("s"));
    grid->item(1, 1)->setText(QStringLiteral("3"));
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QVERIFY(m_pDialogs->messages.isEmpty());
    // The second sample was 2 and AddVal added 3.
    QCOMPARE(AppSession().DataManager.FindBlock("s")->At(1), 5.0);
}

// Every change of the signals is a step of the history: functions run by
// Exec, a script run of the main window, Clear, a typed value, a new size,
// a rename. Twenty of them undone one by one, then redone, give the exact
// samples of each step back, and the Edit menu names the step.
void DataPropFormTest::twentyStepsUndoneAndRedoneGiveTheSamplesBack() {
    std::vector<double> start(64);
    for (std::size_t i = 0; i < start.size(); ++i)
        start[i] = std::sin(static_cast<double>(i)) * 1000;
    AddSignal("s", start);
    AppSession().DataManager.SetCurrent("s");
    Show();
    QTableWidget* grid = Child<QTableWidget>(m_pForm, "ParamStringGrid");
    // Chooses the function before touching the cells, because the choice refills the grid. The
    // name is compared together with the blank and bracket after it, so a parameter whose name
    // merely begins the same way is left alone.
    auto exec = [&](const char* function, const std::vector<std::pair<QString, QString>>& cells) {
        Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QString::fromLatin1(function));
        for (const auto& [name, text] : cells)
            for (int row = 0; row < grid->rowCount(); ++row)
                if (grid->item(row, 0)->text().startsWith(name + QStringLiteral(" (")))
                    grid->item(row, 1)->setText(text);
        QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
        AppRunner().WaitForEnd();
    };
    // Every signal's samples, by name.
    auto state = [] {
        std::map<std::string, std::vector<double>> samples;
        for (const auto& [name, signal] : AppSession().DataManager.Signals()) {
            const Block& b = signal->GetBlock();
            samples[name].assign(b.Data(), b.Data() + b.GetSize());
        }
        return samples;
    };
    // states[k] is the session before step k and states[k + 1] the one after it, so there are 21
    // entries for 20 steps.
    std::vector<std::map<std::string, std::vector<double>>> states{state()};
    QStringList names;
    for (int k = 0; k < 20; ++k) {
        // k + 0.25 is exact in binary and different for each step, so no step repeats an earlier
        // value.
        const QString v = QString::number(k + 0.25);
        // Seven kinds of change in turn: twenty steps use the first six kinds three times and the
        // last one twice.
        switch (k % 7) {
        case 0:
            exec("AddVal", {{"target", "s"}, {"value", v}});
            names << QStringLiteral("Exec AddVal");
            break;
        case 1:
            exec("Formula",
                 {{"target", "s"}, {"expression", "y*0.5+n"}, {"first", "3"}, {"last", "40"}});
            names << QStringLiteral("Exec Formula");
            break;
        case 2: {
            bool done = false;
            // One script makes two changes, a sample of s and a new signal such as r2, r9 or r16.
            // Both have to form a single step, and the window has to stay on s, because the next
            // step clears the signal shown.
            SourceForm->RunSource("[s:5] = " + std::to_string(k) + "\n!create(r" +
                                      std::to_string(k) + "; 3)",
                                  [&](bool, int, const std::string&) { done = true; });
            AppRunner().WaitForEnd();
            QVERIFY(done);
            names << QStringLiteral("Run");
            break;
        }
        case 3:
            Child<QAction>(m_pForm, "ClearSignal")->trigger();
            names << QStringLiteral("Clear Signal s");
            break;
        case 4: {
            auto* index = Child<QLineEdit>(m_pForm, "SignCntEdit");
            index->setText(QStringLiteral("7"));
            auto* value = Child<QLineEdit>(m_pForm, "SignValEdit");
            // Moving the focus here before typing means that the index 7 set above is settled
            // before the value is stored.
            value->setFocus();
            value->selectAll();
            QTest::keyClicks(value, v);
            QTest::keyClick(value, Qt::Key_Return);
            names << QStringLiteral("Value of sample 7");
            break;
        }
        case 5:
            // The clearing two steps earlier left zeros, and the typed value made sample 7 the
            // only other number. Multiplying changes that one sample; without it the step would
            // leave the state as it was and fail the check below.
            exec("MultiplyVal", {{"target", "s"}, {"value", "-" + v}});
            names << QStringLiteral("Exec MultiplyVal");
            break;
        case 6:
            // The signal starts with 64 samples and grows to 66 at step 6 and to 73 at step 13.
            Child<QTableWidget>(m_pForm, "SignalPropGrid")
                ->item(1, 1)
                ->setText(QString::number(60 + k));
            names << QStringLiteral("Size of s");
            break;
        }
        QCOMPARE(Child<QAction>(m_pForm, "UndoAction")->text(),
                 QStringLiteral("Undo ") + names.back());
        // A step that changed nothing would make the undo loop pass without proving anything.
        QVERIFY2(state() != states.back(), qPrintable(names.back()));
        states.push_back(state());
    }
    QVERIFY(m_pDialogs->messages.isEmpty());
    // The plot has no text undo of its own, so the keys below act on the signals' history.
    QWidget* focus = Child<TPlotWidget>(m_pForm, "SignalPaintBox");
    focus->setFocus();
    // Backwards through the list: undoing step k has to give the state from before it. After step
    // 0 the Undo action is disabled, which shows that the twenty actions left exactly twenty
    // steps.
    for (int k = 19; k >= 0; --k) {
        QCOMPARE(Child<QAction>(m_pForm, "UndoAction")->text(), QStringLiteral("Undo ") + names[k]);
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(state() == states[static_cast<size_t>(k)], qPrintable(QString::number(k)));
    }
    QVERIFY(!Child<QAction>(m_pForm, "UndoAction")->isEnabled());
    // Redo goes forwards, and the state to expect is the one after step k, hence the + 1.
    for (int k = 0; k < 20; ++k) {
        QCOMPARE(Child<QAction>(m_pForm, "RedoAction")->text(), QStringLiteral("Redo ") + names[k]);
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(state() == states[static_cast<size_t>(k) + 1], qPrintable(QString::number(k)));
    }
    QVERIFY(!Child<QAction>(m_pForm, "RedoAction")->isEnabled());
}

// A function stopped half way has written part of its target: its step is
// kept, so that Ctrl+Z gives the samples from before the run back.
void DataPropFormTest::aStoppedExecCanBeUndone() {
    // Eight million samples and a filter of order 20 keep the worker busy well beyond the short
    // wait below.
    std::vector<double> start(8'000'000);
    for (std::size_t i = 0; i < start.size(); ++i)
        start[i] = std::sin(static_cast<double>(i) * 0.001);
    AddSignal("s", start);
    AppSession().DataManager.SetCurrent("s");
    Show();
    QTableWidget* grid = Child<QTableWidget>(m_pForm, "ParamStringGrid");
    Child<QComboBox>(m_pForm, "FuncComboBox")->setCurrentText(QStringLiteral("LowPass"));
    const std::vector<std::pair<QString, QString>> cells{
        {"target", "s"}, {"cutoff", "1000"}, {"order", "20"}, {"zerophase", "1"}};
    for (const auto& [name, text] : cells)
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 0)->text().startsWith(name + QStringLiteral(" (")))
                grid->item(row, 1)->setText(text);
    QTest::mouseClick(Child<QPushButton>(m_pForm, "DoButton"), Qt::LeftButton);
    // Gives the filter time to start on the samples. If it had already ended, the check for Busy()
    // would fail, so the test cannot pass on a run that was not stopped.
    QTest::qWait(30);
    QVERIFY(AppRunner().Busy());
    AppRunner().RequestStop();
    AppRunner().WaitForEnd();
    // The step is named as after a complete run, although the function was cut short.
    QCOMPARE(Child<QAction>(m_pForm, "UndoAction")->text(), QStringLiteral("Undo Exec LowPass"));
    QWidget* focus = Child<TPlotWidget>(m_pForm, "SignalPaintBox");
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    const Block& s = AppSession().DataManager.FindSignal("s")->GetBlock();
    // All eight million samples are compared exactly; a single one left over from the filter fails
    // the test.
    QVERIFY(std::equal(start.begin(), start.end(), s.Data()));
}

// The marks stand 100 pixels apart, at x 0, 100, 200 and 300. The press is not simply taken to the
// nearest mark: x 240 lies closer to 200 but selects sample 3, marked at 300. That mark is one
// pixel beyond the last column, 299.
void DataPropFormTest::mousePressSelectsSampleAndValue_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("markX");
    QTest::addColumn<int>("y");
    QTest::newRow("x 160, top edge") << 160 << 2 << 200 << 0;
    QTest::newRow("x 240") << 240 << 3 << 300 << 0;
    QTest::newRow("x 0") << 0 << 0 << 0 << 1;
    QTest::newRow("last column, bottom margin") << 299 << 3 << 300 << 199;
}

void DataPropFormTest::mousePressSelectsSampleAndValue() {
    QFETCH(int, x);
    QFETCH(int, index);
    QFETCH(int, markX);
    QFETCH(int, y);
    const Block& b = FourSamplePlot();
    QTest::mouseClick(Child<TPlotWidget>(m_pForm, "SignalPaintBox"), Qt::LeftButton, {},
                      QPoint(x, y));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QString::number(index));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignValEdit")->text(),
             QString::fromStdString(FloatToStr(b.At(index))));
    QCOMPARE(MarkX(m_pForm), markX);
    // The plot keeps the keyboard: Home fits it again.
    QCOMPARE(QApplication::focusWidget(), Child<TPlotWidget>(m_pForm, "SignalPaintBox"));

    // The curve's scale at the pointer: at the very top, above high by the
    // margin's share of the range.
    const int m = PlotMargin(Child<TPlotWidget>(m_pForm, "SignalPaintBox")->TextHeight());
    // The curve's area runs from y = m for the highest sample, 1, down to y = 200 - m for the
    // lowest, -1. With a margin of 10, for example, y = 0 gives 1 + 20 / 180 = 1.11 and y = 199
    // gives -1.1, so presses in the margins go beyond the range of the samples.
    const double value = 1 - (y - m) * 2.0 / (200 - 2 * m);
    QCOMPARE(m_pForm->CursorValue(), value);
    // The menu entry shows the value it would store, in the program's own number format.
    QCOMPARE(Child<QAction>(m_pForm, "ChangeValue")->text(),
             QString::fromStdString("Assign " + FloatToStr(value)));
}

void DataPropFormTest::setValueAndClearSignal() {
    const Block& b = FourSamplePlot();
    const int m = PlotMargin(Child<TPlotWidget>(m_pForm, "SignalPaintBox")->TextHeight());
    // Halfway between the zero line and the top of the plot area: 0.5.
    const int y = m + (200 - 2 * m) / 4;
    // The right button selects as the left one does and opens the menu as well; x 160 makes sample
    // 2 the one to be changed.
    QTest::mouseClick(Child<TPlotWidget>(m_pForm, "SignalPaintBox"), Qt::RightButton, {},
                      QPoint(160, y));
    QVERIFY(Child<QMenu>(m_pForm, "PopupMenu")->isVisible());
    const double expected = m_pForm->CursorValue();
    // y is a whole pixel and one pixel is worth 2 / (200 - 2m), about 0.01, so the value is only
    // near 0.5. The exact number is read from the form and has to arrive unchanged in the sample.
    QVERIFY(std::fabs(expected - 0.5) < 0.02);
    Child<QAction>(m_pForm, "ChangeValue")->trigger();
    // trigger() runs the action without closing the menu, so the test hides it itself.
    Child<QMenu>(m_pForm, "PopupMenu")->hide();
    QCOMPARE(b.At(2), expected);

    Child<QAction>(m_pForm, "ClearSignal")->trigger();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(b.At(i), 0.0);
}

void DataPropFormTest::pressingTwiceLeavesOneCross() {
    FourSamplePlot();
    TPlotWidget* box = Child<TPlotWidget>(m_pForm, "SignalPaintBox");
    // copy() makes a picture of its own, which later painting in the widget cannot alter.
    const QImage before = box->Image().copy();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(160, 50));
    const QImage once = box->Image().copy();
    QVERIFY(once != before);
    // XOR drawn twice over the same pixels cancels out. The second press on the same spot has to
    // remove the old cross and draw it anew; drawing alone would wipe it out, and the picture
    // would equal the one before the first press.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(160, 50));
    QCOMPARE(box->Image(), once);

    // Moving the marker by XOR gives the very picture a full repaint gives.
    box->Invalidate();
    box->repaint();
    QCOMPARE(box->Image(), once);

    // On white, the yellow cross shows blue; its centre keeps the background.
    const int cx = MarkX(m_pForm), cy = MarkY(m_pForm);
    int blue = 0;
    // Walks both arms of the cross, ten pixels to each side. Offset 0 is left out: both arms pass
    // through the centre, and two XORs there give the background back, which the last check
    // confirms.
    for (int d = -10; d < 10; ++d)
        for (const QPoint p : {QPoint(cx + d, cy), QPoint(cx, cy + d)})
            if (d != 0 && once.rect().contains(p) && before.pixel(p) == qRgb(255, 255, 255)) {
                QCOMPARE(once.pixel(p), qRgb(0, 0, 255));
                ++blue;
            }
    // Guards the loop above: with nearly all points skipped it would have checked nothing.
    QVERIFY(blue >= 10);
    QCOMPARE(once.pixel(cx, cy), before.pixel(cx, cy));
}

void DataPropFormTest::shortSignalsShowAnEmptyPlot_data() {
    QTest::addColumn<std::vector<double>>("samples");
    QTest::addColumn<bool>("power");
    QTest::newRow("one sample") << std::vector<double>{5} << false;
    QTest::newRow("power spectrum of 3") << std::vector<double>{1, 2, 3} << true;
    QTest::newRow("power spectrum of 1") << std::vector<double>{4} << true;
}

void DataPropFormTest::shortSignalsShowAnEmptyPlot() {
    QFETCH(std::vector<double>, samples);
    QFETCH(bool, power);
    // The domain is set before the window is shown, so the first painting already treats the
    // samples as a spectrum where the row asks for it.
    AddSignal("short", samples).Domain() = power ? dmPower : dmTime;
    Child<TPlotWidget>(m_pForm, "SignalPaintBox")->setFixedSize(300, 200);
    Show();
    TPlotWidget* box = Child<TPlotWidget>(m_pForm, "SignalPaintBox");
    box->repaint();
    const QImage image = box->Image();
    QVERIFY(Painted(image, image.rect()) > 0); // frame and grid
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The frame and the grid are light. Black, as used for the curve, and the blue of the
            // marker on white both have red and green at 0 and would fail here.
            const QColor c(image.pixel(x, y));
            QVERIFY2(c.red() > 100 || c.green() > 100, "no curve, no label, no marker");
        }
    // A press on the empty plot has no curve to choose from: the index stays 0, no cross is drawn
    // and the picture is the same to the last pixel.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, 50));
    QCOMPARE(Child<QLineEdit>(m_pForm, "SignCntEdit")->text(), QStringLiteral("0"));
    QCOMPARE(box->Image(), image);
}

// Block::Draw through the Qt canvas: every column stroke covers exactly the
// pixels from its start to its end point, the end excluded.
void DataPropFormTest::qtCanvasPaintsWhatIsRecorded() {
    Block b(10000);
    for (int i = 0; i < 10000; ++i)
        b.At(i) = std::sin(i * 0.002) * (i % 7 == 0 ? 1.0 : 0.6);
    const CanvasRect rect{0, 0, 300, 200};
    // The margins depend on the height of the text, so the recording canvas gets the height of the
    // font the Qt canvas uses. Otherwise the two drawings would not line up.
    RecordingCanvas recording(
        QFontMetrics(Child<TPlotWidget>(m_pForm, "SignalPaintBox")->font()).height());
    b.Draw(recording, rect, -1, 1, 10, 10);
    QImage image(300, 200, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        TQtCanvas canvas(painter, Child<TPlotWidget>(m_pForm, "SignalPaintBox")->font());
        b.Draw(canvas, rect, -1, 1, 10, 10);
    }
    const int m = PlotMargin(recording);
    for (const CanvasOp& stroke : recording.Lines(kBlack)) {
        const int x = stroke.rect.left;
        // Only rows inside the frame are looked at; the frame's own lines lie at the margins.
        for (int y = m + 1; y < 200 - m - 1; ++y) {
            // The end row is left out, as the stroke does not paint its end point: a stroke from
            // 20 to 50 has to cover rows 20 to 49. Every other row in that column must not be
            // black.
            const bool inside = y >= stroke.rect.top && y < stroke.rect.bottom;
            if (inside)
                QCOMPARE(image.pixel(x, y), qRgb(0, 0, 0));
            else
                QVERIFY2(image.pixel(x, y) != qRgb(0, 0, 0),
                         qPrintable(QStringLiteral("column %1 row %2").arg(x).arg(y)));
        }
    }
}

void DataPropFormTest::waveFilesRoundTrip() {
    Block& s = AddSignal("tone", std::vector<double>(800, 0.0), 1.0 / 8000);
    for (int i = 0; i < 800; ++i)
        s.At(i) = std::sin(i * 0.1) * 0.5;
    Show();
    const QString file = m_Dir.filePath(QStringLiteral("tone.wav"));
    m_pDialogs->saveAnswers.enqueue(file);
    QTest::mouseClick(Child<QPushButton>(m_pForm, "WaveSaveButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QCOMPARE(m_pDialogs->saveTitles, QStringList{QStringLiteral("Save wave")});
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // A plain wave header takes 44 bytes. With 800 samples of two bytes the file has 1644, and the
    // sample rate stands at offset 24, low byte first: an interval of 1/8000 gives 8000.
    const QByteArray header = saved.read(44);
    QCOMPARE(saved.size(), qint64(44 + 800 * 2));
    QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 24), 8000u);
    // The samples are scaled up for the file only; the signal in memory keeps its own.
    QCOMPARE(s.At(1), std::sin(0.1) * 0.5);

    AddSignal("data_1", std::vector<double>(10, 1.0));
    Show();
    // The address of the samples, kept so that undo can be shown to bring back the same block and
    // not merely an equal one.
    const double* former = AppSession().DataManager.FindBlock("data_1")->Data();
    m_pDialogs->openAnswers.enqueue(file);
    QTest::mouseClick(Child<QPushButton>(m_pForm, "ImpButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    // Undo gives the very block back that the file took the place of.
    Child<QAction>(m_pForm, "UndoAction")->trigger();
    QCOMPARE(AppSession().DataManager.FindBlock("data_1")->Data(), former);
    QCOMPARE(AppSession().DataManager.FindBlock("data_1")->GetSize(), 10);
    Child<QAction>(m_pForm, "RedoAction")->trigger();
    const Block* imported = AppSession().DataManager.FindBlock("data_1");
    QCOMPARE(imported->GetSize(), 800);
    QCOMPARE(imported->Interval(), 1.0 / 8000);
    QCOMPARE(imported->Unit(), std::string("sec"));
    const BlockExtremes e = imported->MinMax(0, -1);
    // The signal only reached about 0.5 when it was saved, so a peak of 32767 comes from the
    // normalising. The larger of both signs is taken, since either may hold the peak.
    QCOMPARE(std::max(e.dMax, -e.dMin), 32767.0);
    QCOMPARE(Cell(Child<QTableWidget>(m_pForm, "SignalPropGrid"), 1, 1), QStringLiteral("800"));

    m_pDialogs->openAnswers.enqueue(file);
    // This button adds a new signal, whereas the import above filled the current one, data_1.
    QTest::mouseClick(Child<QPushButton>(m_pForm, "WaveLoadButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    // Named after the file, made unique (the signal saved is "tone").
    QCOMPARE(Child<QComboBox>(m_pForm, "DataComboBox")->currentText(), QStringLiteral("tone_1"));
    QCOMPARE(AppSession().DataManager.FindBlock("tone_1")->GetSize(), 800);
    m_pDialogs->openAnswers.enqueue(file);
    QTest::mouseClick(Child<QPushButton>(m_pForm, "WaveLoadButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QCOMPARE(Child<QComboBox>(m_pForm, "DataComboBox")->currentText(), QStringLiteral("tone_2"));
    QCOMPARE(m_pDialogs->openTitles, (QStringList{"Load wave", "Load wave", "Load wave"}));

    // A cancelled dialog and a file that is no wave change nothing.
    QTest::mouseClick(Child<QPushButton>(m_pForm, "ImpButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    const QString junk = m_Dir.filePath(QStringLiteral("junk.wav"));
    QFile j(junk);
    QVERIFY(j.open(QIODevice::WriteOnly));
    j.write("not a wave file");
    j.close();
    m_pDialogs->openAnswers.enqueue(junk);
    QTest::mouseClick(Child<QPushButton>(m_pForm, "ImpButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    QCOMPARE(AppSession().DataManager.FindBlock("tone_1")->GetSize(), 800);
    QVERIFY(!m_pDialogs->messages.isEmpty());
    QVERIFY(m_pDialogs->messages.last().contains(QStringLiteral("Can not load")));
}

// The Save dialog's file types: FLAC and 24-bit hold the samples as they
// are and read back unchanged; the default is the 16-bit normalised file.
void DataPropFormTest::saveTypesKeepTheSamples() {
    // These samples need more than 16 bits: 24 bits on the same scale leave eight for the
    // fraction, steps of 1/256, so 0.5 and 0.25 are stored exactly. Normalising would show at
    // once, because it would change all three.
    AddSignal("deep", {0.5, -1234.25, 32767});
    Show();
    const QString file = m_Dir.filePath(QStringLiteral("deep"));
    m_pDialogs->saveFilterAnswer = QStringLiteral("FLAC, 24-bit (*.flac)");
    m_pDialogs->saveAnswers.enqueue(file + QStringLiteral(".flac"));
    QTest::mouseClick(Child<QPushButton>(m_pForm, "WaveSaveButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    // The first entry is the default of the dialog; saveFilterAnswer above has to match one of the
    // entries to choose its type.
    QVERIFY(m_pDialogs->saveFilters.value(0).startsWith(
        QStringLiteral("Wave, 16-bit normalised (*.wav);;Wave, 16-bit (*.wav);;")));
    m_pDialogs->openAnswers.enqueue(file + QStringLiteral(".flac"));
    QTest::mouseClick(Child<QPushButton>(m_pForm, "WaveLoadButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    // The name deep is still taken by the signal that was saved, so the loaded one gets a number.
    const Block* back = AppSession().DataManager.FindBlock("deep_1");
    QVERIFY(back != nullptr);
    QCOMPARE(std::vector<double>(back->Data(), back->Data() + back->GetSize()),
             (std::vector<double>{0.5, -1234.25, 32767}));
    QVERIFY(m_pDialogs->messages.isEmpty());
}

// A FLAC file cut short loads the frames before the cut, and a box titled
// Note says where reading stopped.
void DataPropFormTest::damagedFileLoadsWithANote() {
    Block whole(100000);
    for (int i = 0; i < whole.GetSize(); ++i)
        whole.Data()[i] = i % 200 - 100;
    whole.Interval() = 1.0 / 8000;
    const QString file = m_Dir.filePath(QStringLiteral("cut.flac"));
    // WriteWaveBlock() returns the error text, so an empty string means that the file was written.
    QCOMPARE(WriteWaveBlock(whole, file.toStdString(),
                            {WaveContainer::Flac, WaveSampleFormat::Pcm16, false}),
             std::string());
    QFile cut(file);
    // Half of the bytes are cut off while the header at the start still promises 100000 frames, so
    // the reader learns of the damage only in the middle of the data.
    QVERIFY(cut.resize(cut.size() / 2));
    Show();
    m_pDialogs->openAnswers.enqueue(file);
    QTest::mouseClick(Child<QPushButton>(m_pForm, "WaveLoadButton"), Qt::LeftButton);
    AppRunner().WaitForEnd();
    const Block* loaded = AppSession().DataManager.FindBlock(
        Child<QComboBox>(m_pForm, "DataComboBox")->currentText().toStdString());
    QVERIFY(loaded != nullptr);
    // How many frames fit into half the file depends on the encoder, so only the limits are
    // checked. The message below must name exactly as many frames as the signal has samples.
    QVERIFY(loaded->GetSize() > 0 && loaded->GetSize() < 100000);
    QCOMPARE(m_pDialogs->messages,
             QStringList{QStringLiteral("Note: %1 is damaged: reading stopped at frame %2 of "
                                        "100000 (flac decoder lost sync); the frames before it "
                                        "are loaded")
                             .arg(file)
                             .arg(loaded->GetSize())});
}

void DataPropFormTest::playWithoutServerSaysSo() {
    AddSignal("s", std::vector<double>(4410, 0.25));
    Show();
    QCOMPARE(Child<QPushButton>(m_pForm, "WavePlayButton")->text(), QStringLiteral("Play"));
    // The second round shows that a failed start leaves the button and the player ready for
    // another press, with one message each time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::mouseClick(Child<QPushButton>(m_pForm, "WavePlayButton"), Qt::LeftButton);
        // The text the button gets when playing has ended carries an ampersand, the mark of its
        // shortcut key. It differs from the text before the first press and shows that the button
        // went through the start and back.
        QCOMPARE(Child<QPushButton>(m_pForm, "WavePlayButton")->text(), QStringLiteral("&Play"));
        QCOMPARE(m_pDialogs->messages.size(), attempt + 1);
        QVERIFY2(m_pDialogs->messages.last().startsWith(
                     QStringLiteral("Tondra: No sound output is available (")),
                 qPrintable(m_pDialogs->messages.last()));
    }
    QVERIFY(m_pDialogs->messages.last().contains(QStringLiteral("output device")));
}

void DataPropFormTest::gridsWidenAndShowWholeTexts() {
    AddSignal("s", {1, 2, 3});
    Show();
    QTableWidget* grid = Child<QTableWidget>(m_pForm, "SignalPropGrid");
    const int narrow = grid->columnWidth(1);
    m_pForm->resize(1200, m_pForm->height());
    // The layout may follow the resize a little later, so the width is polled instead of being
    // read once.
    QTRY_VERIFY(grid->columnWidth(1) > narrow + 60);

    // However narrow the column, the tooltip holds the whole text.
    const QString interval = Cell(grid, 3, 1);
    QCOMPARE(interval, QString::fromStdString(FloatToStr(1.0 / 44100)));
    for (QTableWidget* g : {grid, Child<QTableWidget>(m_pForm, "ParamStringGrid")}) {
        g->setColumnWidth(1, 20);
        const QRect cell = g->visualItemRect(g->item(g == grid ? 3 : 0, 1));
        // The tooltip event is sent straight to the grid's viewport, where item views handle it,
        // so neither a real pointer nor its hover delay is needed.
        QHelpEvent help(QEvent::ToolTip, cell.center(), g->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(g->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), g == grid ? interval : Cell(g, 0, 1));
        // Takes the first grid's tip away, so that it cannot be mistaken for the second's.
        QToolTip::hideText();
    }
}

void DataPropFormTest::playRefusesSignalsWithoutARate() {
    Block& b = AddSignal("s", {1, 2, 3});
    // The rate is one over the interval, and 0 gives none.
    b.Interval() = 0;
    Show();
    QTest::mouseClick(Child<QPushButton>(m_pForm, "WavePlayButton"), Qt::LeftButton);
    // Still without the ampersand seen after a failed start: the signal is refused before playing
    // is tried, so the button's text is not touched.
    QCOMPARE(Child<QPushButton>(m_pForm, "WavePlayButton")->text(), QStringLiteral("Play"));
    QCOMPARE(
        m_pDialogs->messages,
        QStringList{QStringLiteral("Tondra: Can not play: the interval 0 gives no sample rate")});
}

void DataPropFormTest::screenshot() {
    Block& b = AddSignal("chirp", std::vector<double>(2000, 0.0));
    for (int i = 0; i < 2000; ++i)
        b.At(i) = std::sin(i * i * 0.00002) * (1 + i / 2000.0);
    Show();
    Child<QLineEdit>(m_pForm, "SignCntEdit")->setText(QStringLiteral("700"));
    // Leaving the field applies the index, so the marker stands at sample 700 in the picture; the
    // check of MarkX() below confirms that it is there.
    LeaveFocus(Child<QLineEdit>(m_pForm, "SignCntEdit"));
    Child<TPlotWidget>(m_pForm, "SignalPaintBox")->repaint();
    QVERIFY(MarkX(m_pForm) > 0);
    // The platform's name is part of the file name, so pictures taken on different platforms do
    // not overwrite each other.
    const QString path = QStringLiteral(TONDRA_SHOT_DIR "/signal-window-%1.png")
                             .arg(QGuiApplication::platformName());
    QVERIFY(m_pForm->grab().save(path));
}

QTEST_MAIN(DataPropFormTest)
#include "DataPropFormTest.moc"
