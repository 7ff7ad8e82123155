// The main window driven through its real widgets on the offscreen platform:
// runs by F5, the caret after failures, the output pane, the variables list
// with its value dialog and files, script files with the current file and
// the unsaved-changes question, and the close query.
#include "WindowFixture.h"

#include "script/Session.h"
#include "signal/Block.h"
#include "ui/common/Forms.h"
#include "ui/common/OptionsForm.h"
#include "ui/script/Autosave.h"
#include "ui/script/ScriptEditor.h"
#include "ui/script/ScriptHighlighter.h"
#include "ui/script/SourceForm.h"
#include "ui/script/ValEditForm.h"
#include "ui/signal/TndrProp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <csignal>
#include <memory>

#include <sys/resource.h>

namespace {

// An unreadable file comes back as the text "<missing>", not as empty bytes. This matters where a
// test expects an empty file: the "empty" row of scriptFileRoundTrip compares with QByteArray(),
// and a save that wrote no file at all must not pass there.
QByteArray FileBytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file is opened without the Text flag, so line ends, zero bytes and byte-order marks reach
// the disk exactly as given, and whatever the file held before is cut off. It is closed when the
// function returns, so the window can read it at once. QVERIFY leaves only this helper: the test
// is marked as failed, but its caller goes on.
void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The variables a cleared list still holds, in the order the list shows them. Tests that load more
// names expect those between the two, as in Pi, a, b, c, e, so they use the two entries singly
// instead of appending to this list.
const QStringList kStartVariables{QStringLiteral("Pi=3.14159265358979"),
                                  QStringLiteral("e=2.71828182845905")};

} // namespace

// Each slot is one test, and QtTest pairs a slot with the table of the same name ending in _data.
// A test first queues the answers of the dialogs it will meet in m_pDialogs, then works the
// widgets, and afterwards compares the titles, questions and errors recorded there. Many checks
// compare the whole recorded list or its size, so a dialog that comes up once too often fails the
// test too. The tests rely on starting with an untitled script, the start variables and empty
// records.
class SourceFormTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void startUpShowsEditorAndStartVariables();
    void f5RunsWholeTextOrSelection();
    void failedRunPutsCaretAtFailure_data();
    void failedRunPutsCaretAtFailure();
    void failedRunOfSelectionIsMarkedAndKeepsTheSelection();
    void platformErrorShowsBoxKeepsOutputAndVariables();
    void outputGrowsAtItsEnd();
    void doubleClickEditsValue_data();
    void doubleClickEditsValue();
    void editedListThatFailsToLoadIsReported();
    void variablesClearLoadSave();
    void variablesFilesFollowTheRunnersRules();
    void failedVariablesFilesNameTheFile();
    void failedSaveKeepsTheOldFile();
    void scriptFileRoundTrip_data();
    void scriptFileRoundTrip();
    void scriptFileWithAZeroByteIsRefused();
    void titleNamesTheFileAndMarksChanges();
    void aFileChangedOnDiskIsOfferedAgain();
    void unsavedChangesAreOffered_data();
    void unsavedChangesAreOffered();
    void failedSaveKeepsTheChangesAndTheWindow();
    void outputClearAndSave();
    void closeQueryAnsweredNoKeepsWindow();
    void viewAndOptionsShowTheirWindows();
    void splittersStartAtTheFormerSizes();
    void windowsFitTheScreen();
    void failedRunIsMarkedUntilTheNextEdit_data();
    void failedRunIsMarkedUntilTheNextEdit();
    void caretPlaceAndLineNumbers();
    void scriptColours_data();
    void scriptColours();
    void colouringWaitsForTheLinesShown();
    void redMarksSayWhy();
    void namesReadBeforeAValueAreUnderlined();
    void callTipsShowTheRememberedParameters();
    void rememberedValuesAreMarkedAndStrictNamesRefuseThem();

private:
    // Replaces the script, runs it with F5 and returns when the run has ended. Variables, signals
    // and output of earlier runs stay, which several tests build on.
    void Run(const QString& text);
    QString Output() const { return SourceForm->OutputMemo->toPlainText(); }
    // The output with the times of the runs' separator lines as hh:mm:ss.
    QString OutputOfRuns() const {
        // Only the time of a separator varies from run to run, so only that is replaced: "--- Run
        // 2: Untitled, 14:05:09 ---" becomes "--- Run 2: Untitled, hh:mm:ss ---". The run's number
        // and script name are captured and put back, so tests still check them. The pattern wants
        // a line break before the dashes and therefore leaves a separator at the very start of the
        // pane as it is.
        QString text = Output();
        static const QRegularExpression time(QStringLiteral("(\\n--- Run \\d+: .*), "
                                                            "\\d\\d:\\d\\d:\\d\\d ---\\n"));
        return text.replace(time, QStringLiteral("\\1, hh:mm:ss ---\n"));
    }

    // One folder serves the whole test object, so files written by one test or data row are still
    // there in the next. Tests therefore write their input files anew, and a name meant to be
    // absent, such as missing.txt or no-such-folder, must not be created by another test. The
    // folder goes when the object is destroyed.
    QTemporaryDir m_Dir;
};

// Both windows, larger than the screen or placed beyond it, come up inside
// its free area.
void SourceFormTest::windowsFitTheScreen() {
    // The free area of the screen, without task bars and the like, is what the windows must keep
    // to.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (QWidget* window :
         {static_cast<QWidget*>(SourceForm), static_cast<QWidget*>(DataPropForm)}) {
        // Size and place are both made wrong before the window is shown: 300 pixels too wide, 66
        // too high, and with its corner 100 pixels from the right edge and 50 from the bottom.
        // Moving alone could not bring such a window inside, it has to shrink as well.
        window->resize(area.width() + 300, area.height() + 66);
        window->move(area.right() - 100, area.bottom() - 50);
    }
    ShowSourceForm();
    DataPropForm->ShowWindow();
    // The frame geometry includes the title bar and borders, so a window whose contents fit but
    // whose frame sticks out fails here.
    for (QWidget* window : {static_cast<QWidget*>(SourceForm), static_cast<QWidget*>(DataPropForm)})
        QVERIFY2(area.contains(window->frameGeometry()), qPrintable(window->objectName()));
}

// setPlainText puts the caret at the start without a selection, so F5 runs the whole text. It also
// leaves the document unmodified, which is why a later close or load does not ask about saving.
// The key press only starts the run; without WaitForEnd the checks after it could look at the
// output and the variables list too early.
void SourceFormTest::Run(const QString& text) {
    SourceForm->SourceMemo->setPlainText(text);
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_F5);
    AppRunner().WaitForEnd();
}

void SourceFormTest::startUpShowsEditorAndStartVariables() {
    QVERIFY(SourceForm && DataPropForm && OptionsForm && ValEditForm && ChannelForm);
    // The signal window exists from the start but stays hidden until a command or a menu item asks
    // for it.
    QVERIFY(!DataPropForm->isVisible());
    ShowSourceForm();
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("Untitled - Tondra"));
    QCOMPARE(QApplication::focusWidget(), SourceForm->SourceMemo);
    QCOMPARE(Items(SourceForm->VarsListBox), kStartVariables);
}

// An assignment prints nothing and an expression prints its value, so the whole text gives just 5
// and leaves a=1 in the list. With the variables cleared, running only the second line must give 5
// again but no a, which tells a run of the selection from a run of the whole text.
void SourceFormTest::f5RunsWholeTextOrSelection() {
    ShowSourceForm();
    Run(QStringLiteral("a=1\n2+3"));
    QCOMPARE(Output(), QStringLiteral("5\n"));
    QVERIFY(Items(SourceForm->VarsListBox).contains(QStringLiteral("a=1")));

    SourceForm->Clear2->trigger();
    SourceForm->OutputMemo->clear();
    QTextCursor selection = SourceForm->SourceMemo->textCursor();
    // In "a=1\n2+3" the second line takes the positions 4 to 7, the line break being position 3.
    selection.setPosition(4);
    selection.setPosition(7, QTextCursor::KeepAnchor);
    SourceForm->SourceMemo->setTextCursor(selection);
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_F5);
    AppRunner().WaitForEnd();
    QCOMPARE(Output(), QStringLiteral("5\n"));
    QCOMPARE(Items(SourceForm->VarsListBox), kStartVariables);

    // A selection over a line break runs both lines.
    selection.setPosition(0);
    // In Qt's selectedText() a line break inside a selection is U+2029 and not a line feed. The
    // output 5 together with a=1 in the list shows that the two lines still ran as separate
    // statements.
    selection.setPosition(7, QTextCursor::KeepAnchor);
    SourceForm->SourceMemo->setTextCursor(selection);
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_F5);
    AppRunner().WaitForEnd();
    // The separator says run 3 although the pane was cleared before run 2: clearing the output
    // does not restart the count.
    QCOMPARE(OutputOfRuns(), QStringLiteral("5\n--- Run 3: Untitled, hh:mm:ss ---\n5\n"));
    QVERIFY(Items(SourceForm->VarsListBox).contains(QStringLiteral("a=1")));
}

// The caret is an index into the editor's UTF-16 text. An error in the brackets puts it on the
// bracket, an unknown function at the start of its statement: in "a=1\nb=)" the bracket is
// character 6, while for "a=1\nb=zz(1)" the caret goes to 4, where b stands, and not to the name
// at 6.
void SourceFormTest::failedRunPutsCaretAtFailure_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("caret");
    QTest::newRow("underflow") << "a=1\nb=)"
                               << "Internal brackets stack underflow" << 6;
    // Position 10 is the opening bracket that is never closed, not the end of the text at 11.
    QTest::newRow("unmatched") << "a=1\nb=sqrt("
                               << "Unmatching braces\n"
                               << 10;
    QTest::newRow("unknown function") << "a=1\nb=zz(1)"
                                      << "Unknown function zz\n"
                                      << 4;
    // Two-byte characters before the failure: byte 10 is character 8.
    QTest::newRow("latin letters")
        << QString::fromUtf8("# \u00e9 \u00fc\nb=)") << "Internal brackets stack underflow" << 8;
    // A four-byte character is two UTF-16 units in the editor.
    QTest::newRow("astral") << QString::fromUtf8("# \U0001F600\nb=)")
                            << "Internal brackets stack underflow" << 7;
    // The statement starts at byte 7, since the two letters before it take two bytes each in
    // UTF-8, but at character 5 of the editor.
    QTest::newRow("statement after non-ASCII")
        << QString::fromUtf8("# \u00e4\u00f6\nb=zz(1)") << "Unknown function zz\n"
        << 5;
}

// Checks three things about the caret after a failed run of the whole text: it stands at the
// failure, it selects nothing, and the editor has the focus, so the user can type the correction
// straight away.
void SourceFormTest::failedRunPutsCaretAtFailure() {
    QFETCH(QString, script);
    QFETCH(QString, output);
    QFETCH(int, caret);
    ShowSourceForm();
    Run(script);
    if (!output.isEmpty())
        QCOMPARE(Output(), output);
    QTextCursor cursor = SourceForm->SourceMemo->textCursor();
    QVERIFY(!cursor.hasSelection());
    QCOMPARE(cursor.position(), caret);
    QCOMPARE(QApplication::focusWidget(), SourceForm->SourceMemo);
}

// The counterpart for a run of selected text. Here the caret must not jump, because that would
// lose the selection and the next F5 would run the whole text instead of the part the user chose.
void SourceFormTest::failedRunOfSelectionIsMarkedAndKeepsTheSelection() {
    ShowSourceForm();
    SourceForm->SourceMemo->setPlainText(QStringLiteral("a=1\nb=zz(1)\nc=3"));
    QTextCursor selection = SourceForm->SourceMemo->textCursor();
    selection.setPosition(4);
    selection.setPosition(15, QTextCursor::KeepAnchor);
    SourceForm->SourceMemo->setTextCursor(selection);
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_F5);
    AppRunner().WaitForEnd();
    QCOMPARE(Output(), QStringLiteral("Unknown function zz\n"));
    QCOMPARE(SourceForm->SourceMemo->textCursor().anchor(), 4);
    QCOMPARE(SourceForm->SourceMemo->textCursor().position(), 15);
    // The run ends at the failed statement, so the assignment after it must leave no trace in the
    // list.
    QVERIFY(!Items(SourceForm->VarsListBox).contains(QStringLiteral("c=3")));
    // The failed statement is marked and named in the status bar, at its
    // place in the whole text.
    QCOMPARE(SourceForm->statusBar()->currentMessage(),
             QStringLiteral("Line 2, column 1: Unknown function zz"));
    // The editor may have other extra selections as well, so the mark is searched for by its
    // range. Positions 4 to 11 are "b=zz(1)" without the line break that follows.
    const QList<QTextEdit::ExtraSelection> marks = SourceForm->SourceMemo->extraSelections();
    QVERIFY(std::any_of(marks.begin(), marks.end(), [](const QTextEdit::ExtraSelection& mark) {
        return mark.cursor.selectionStart() == 4 && mark.cursor.selectionEnd() == 11;
    }));
}

// 10^400 is beyond the largest double, about 1.8e308. Such an error is reported in a message box
// and not in the output pane, unlike the script errors of the tests above. What the statements
// before it printed and assigned stays, and z=3 after it is not run.
void SourceFormTest::platformErrorShowsBoxKeepsOutputAndVariables() {
    ShowSourceForm();
    Run(QStringLiteral("1\nx=2\ny=10^400\nz=3"));
    QCOMPARE(m_pDialogs->errors, QStringList{QStringLiteral("Tondra: Floating point overflow")});
    QCOMPARE(Output(), QStringLiteral("1\n"));
    QStringList items = Items(SourceForm->VarsListBox);
    QVERIFY(items.contains(QStringLiteral("x=2")));
    QVERIFY(!items.contains(QStringLiteral("z=3")));
    // The window goes on working.
    Run(QStringLiteral("x+1"));
    QCOMPARE(OutputOfRuns(), QStringLiteral("1\n--- Run 2: Untitled, hh:mm:ss ---\n3\n"));
}

void SourceFormTest::outputGrowsAtItsEnd() {
    ShowSourceForm();
    Run(QStringLiteral("1"));
    // Wherever the user left the caret, new output goes to the end.
    QTextCursor start = SourceForm->OutputMemo->textCursor();
    // The caret is moved to the start on purpose: text inserted at the widget's own cursor would
    // then land before the first run's output.
    start.movePosition(QTextCursor::Start);
    SourceForm->OutputMemo->setTextCursor(start);
    Run(QStringLiteral("2;3"));
    // Each run's output after a line naming the run; a run that prints
    // nothing leaves none, and a failure's message ends its line.
    Run(QStringLiteral("x=4"));
    // This message comes without a line end of its own, so the separator of the following run
    // would stick to it if the pane did not end the line first.
    Run(QStringLiteral("b=)"));
    Run(QStringLiteral("5"));
    // The run that printed nothing still counts: runs 1, 2, 4 and 5 appear and 3 is missing. The
    // statements "2;3" print one line each.
    QCOMPARE(OutputOfRuns(), QStringLiteral("1\n--- Run 2: Untitled, hh:mm:ss ---\n2\n3\n"
                                            "--- Run 4: Untitled, hh:mm:ss ---\n"
                                            "Internal brackets stack underflow\n"
                                            "--- Run 5: Untitled, hh:mm:ss ---\n5\n"));
    // A cleared pane starts again without one.
    SourceForm->Clear1->trigger();
    // The separator depends on whether the pane already holds text, not on the run's number: this
    // is the sixth run and still starts without one.
    Run(QStringLiteral("6"));
    QCOMPARE(Output(), QStringLiteral("6\n"));

    QString many;
    for (int i = 0; i < 200; ++i)
        many += QStringLiteral("%1\n").arg(i);
    // 200 lines are more than the pane can show, so it has to scroll to keep the newest output in
    // view.
    Run(many);
    QVERIFY(Output().endsWith(QStringLiteral("198\n199\n")));
    QScrollBar* bar = SourceForm->OutputMemo->verticalScrollBar();
    // Without something to scroll, value and maximum would both be 0 and the comparison below
    // would prove nothing.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

// Each row gives the text typed into the value box, whether it is confirmed or cancelled, the line
// the list must show afterwards, and the reason shown in the box if the text is refused. A refused
// or cancelled text leaves x=5. The variables are x=5 and y=3, so "y+1" gives 4.
void SourceFormTest::doubleClickEditsValue_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    QTest::newRow("number") << "7" << true << "x=7"
                            << "";
    QTest::newRow("expression") << "2*Pi" << true << "x=6.28318530717959"
                                << "";
    QTest::newRow("another variable") << "y+1" << true << "x=4"
                                      << "";
    // The box is stricter than a script here: an expression in a script reads an unknown name as
    // 0, whereas the box refuses it and keeps the old value.
    QTest::newRow("unknown name") << "abc" << true << "x=5"
                                  << "abc is not defined";
    QTest::newRow("no expression") << "2 3" << true << "x=5"
                                   << "Cannot parse 3";
    QTest::newRow("open bracket") << "(1+2" << true << "x=5"
                                  << "Unmatching braces";
    QTest::newRow("closing bracket") << "2)" << true << "x=5"
                                     << "Internal brackets stack underflow";
    QTest::newRow("cancelled") << "7" << false << "x=5"
                               << "";
}

// Opens the value box by a double click on x=5, fills it in from a timer while it is open, and
// compares what the box showed and what became of the list once it has closed.
void SourceFormTest::doubleClickEditsValue() {
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, line);
    QFETCH(QString, reason);
    ShowSourceForm();
    Run(QStringLiteral("x=5;y=3"));
    QListWidget* list = SourceForm->VarsListBox;
    QList<QListWidgetItem*> found = list->findItems(QStringLiteral("x=5"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    // The row is kept rather than the item, because the number still finds the line if the items
    // are made anew when the value is taken over.
    int row = list->row(found.first());

    QString shownName;
    QString shownValue;
    QString shownReason;
    // The double click below does not return before the box has closed, so the box has to be
    // worked from inside its own event loop. The timer is therefore started first. It may capture
    // the locals by reference because this function is still waiting in the double click when it
    // fires.
    QTimer::singleShot(0, this, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(ValEditForm));
        shownName = ValEditForm->NameLabel->text();
        shownValue = ValEditForm->ValueEdit->text();
        // The whole value is selected, so typing replaces it.
        QTest::keyClicks(QApplication::focusWidget(), typed);
        // Keys go to whatever widget has the focus, not to ValueEdit by name, so this also checks
        // that the box opens with the focus in its input field.
        QTest::keyClick(QApplication::focusWidget(), accept ? Qt::Key_Return : Qt::Key_Escape);
        // A refused text keeps the box open, saying why.
        if (ValEditForm->isVisible()) {
            shownReason = ValEditForm->ErrorLabel->text();
            QVERIFY(ValEditForm->ErrorLabel->isVisible());
            // A box still open here has to be closed by hand, otherwise the double click below
            // would never return and the test would hang.
            ValEditForm->reject();
        }
    });
    QRect rect = list->visualItemRect(found.first());
    // Item rectangles are in the coordinates of the viewport, so the mouse events go there and not
    // to the list itself. The single click comes first, as it would from a real mouse.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());

    QCOMPARE(shownName, QStringLiteral("x"));
    QCOMPARE(shownValue, QStringLiteral("5"));
    QCOMPARE(shownReason, reason);
    QCOMPARE(list->item(row)->text(), line);
    QCOMPARE(list->currentRow(), row);
    // A refused text is explained in the box alone; no message box may come up on top of it.
    QVERIFY(m_pDialogs->errors.isEmpty());
}

// After an edit the whole list is loaded into the session again, and one line with a name the
// session does not accept makes that fail. The failure must be reported, and the list must keep
// the new text instead of falling back to the old one.
void SourceFormTest::editedListThatFailsToLoadIsReported() {
    ShowSourceForm();
    // A variables file with such a line is refused: only the list itself
    // can hold it.
    QListWidget* list = SourceForm->VarsListBox;
    list->clear();
    list->addItem(QStringLiteral("x1=5"));
    // The timer has to be set before the double click, which blocks until the box is closed. Here
    // the value is a plain number and the box accepts it; the failure comes only afterwards, when
    // the list is loaded.
    QTimer::singleShot(0, this, [] {
        QVERIFY(QTest::qWaitForWindowExposed(ValEditForm));
        QTest::keyClicks(ValEditForm->ValueEdit, QStringLiteral("7"));
        QTest::keyClick(ValEditForm->ValueEdit, Qt::Key_Return);
    });
    QPoint item = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item);
    QCOMPARE(m_pDialogs->errors, QStringList{QStringLiteral("Tondra: Invalid variable name 'x1'")});
    QCOMPARE(Items(list), QStringList{QStringLiteral("x1=7")});
}

void SourceFormTest::variablesClearLoadSave() {
    ShowSourceForm();
    Run(QStringLiteral("a=1;b=2"));
    // F4 clears the variables with the editor focused. The start variables are not removed by it.
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_F4);
    QCOMPARE(Items(SourceForm->VarsListBox), kStartVariables);

    QString loaded = m_Dir.filePath(QStringLiteral("in.txt"));
    // The file mixes the line ends CR LF, LF and CR, and has a blank line and one without "=". The
    // last two are skipped without an error, and "c = 3" keeps its spaces in the list.
    WriteFile(loaded, "a=1\r\njunk\r\n\r\nb=2\nc = 3\r");
    m_pDialogs->openAnswers << loaded;
    SourceForm->Load2->trigger();
    QCOMPARE(m_pDialogs->openTitles, QStringList{QStringLiteral("Open variables file")});
    // e and Pi stay, in the places the table's order gives them.
    QCOMPARE(Items(SourceForm->VarsListBox),
             (QStringList{kStartVariables[0], QStringLiteral("a=1"), QStringLiteral("b=2"),
                          QStringLiteral("c = 3"), kStartVariables[1]}));
    // The sum 1+2+3 shows that the loaded values reached the session and not just the list,
    // including the one written with spaces. No separator precedes the 6, since the run before it
    // had printed nothing.
    Run(QStringLiteral("a+b+c"));
    QCOMPARE(Output(), QStringLiteral("6\n"));
    QStringList items = Items(SourceForm->VarsListBox);
    QVERIFY(items.contains(kStartVariables[0]) && items.contains(kStartVariables[1]));

    QString saved = m_Dir.filePath(QStringLiteral("out.txt"));
    m_pDialogs->saveAnswers << saved;
    SourceForm->Save3->trigger();
    QCOMPARE(m_pDialogs->saveTitles, QStringList{QStringLiteral("Save variables")});
    // The saved file has the lines in the list's order, each ended by CR LF, the last one too.
    QCOMPARE(FileBytes(saved), (items.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());

    // A cancelled dialog changes nothing.
    SourceForm->Load2->trigger();
    // The only queued answer was used by the first load, so this time the dialog counts as
    // cancelled: the list stays as it is and no error is shown.
    QCOMPARE(Items(SourceForm->VarsListBox), items);
    QVERIFY(m_pDialogs->errors.isEmpty());
}

void SourceFormTest::variablesFilesFollowTheRunnersRules() {
    ShowSourceForm();
    // A byte-order mark is no part of the first name.
    QString marked = m_Dir.filePath(QStringLiteral("marked.txt"));
    // The literal is split in two because a hexadecimal escape takes every hex digit that follows:
    // in "\xBFa" the a would become part of the escape.
    WriteFile(marked, "\xEF\xBB\xBF"
                      "a=1\r\n");
    m_pDialogs->openAnswers << marked;
    SourceForm->Load2->trigger();
    QCOMPARE(Items(SourceForm->VarsListBox),
             (QStringList{kStartVariables[0], QStringLiteral("a=1"), kStartVariables[1]}));
    Run(QStringLiteral("a"));
    QCOMPARE(Output(), QStringLiteral("1\n"));

    // A value that does not read as the number it shows is marked with what
    // it reads; the others are not.
    QString words = m_Dir.filePath(QStringLiteral("words.txt"));
    // The file also gives Pi and e other values. The list checked further down still has the start
    // values for both, so a file cannot change them.
    WriteFile(words, "Pi=3\r\na=1\r\nb=abc\r\nc=2.5x\r\ne=1\r\n");
    m_pDialogs->openAnswers << words;
    SourceForm->Load2->trigger();
    QListWidget* list = SourceForm->VarsListBox;
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->item(1)->toolTip(), QString());
    QCOMPARE(list->item(2)->toolTip(), QStringLiteral("'abc' is not a number: it reads 0"));
    QCOMPARE(list->item(3)->toolTip(), QStringLiteral("'2.5x' is not a number: it reads 2.5"));
    // The colour must differ from that of a good line, as the tooltip only shows when the mouse
    // rests on the line.
    QVERIFY(list->item(2)->foreground() != list->item(1)->foreground());
    // A run reads them as they read, but does not write them back as
    // numbers: the list keeps what the file said, marked, until a statement
    // changes the variable.
    Run(QStringLiteral("a+b+c\nc=c+1"));
    // With a=1, b read as 0 and c read as 2.5 the sum is 3.5. The second statement then makes c a
    // real number, 2.5+1=3.5, so c loses its mark, while b was only read and keeps its text and
    // its mark.
    QCOMPARE(OutputOfRuns(), QStringLiteral("1\n--- Run 2: Untitled, hh:mm:ss ---\n3.5\n"));
    QCOMPARE(Items(list),
             (QStringList{kStartVariables[0], QStringLiteral("a=1"), QStringLiteral("b=abc"),
                          QStringLiteral("c=3.5"), kStartVariables[1]}));
    QCOMPARE(list->item(2)->toolTip(), QStringLiteral("'abc' is not a number: it reads 0"));
    QCOMPARE(list->item(3)->toolTip(), QString());

    // A zero byte, or a name no variable may have, refuses the whole file
    // with its name (and the line).
    const QStringList before = Items(SourceForm->VarsListBox);
    QString zero = m_Dir.filePath(QStringLiteral("zero.txt"));
    // The length has to be given, since a QByteArray made from the literal alone would end at the
    // zero byte. The 11 bytes are "b=2" and CR LF, the zero byte, then "c=3" and CR LF.
    WriteFile(zero, QByteArray("b=2\r\n\0c=3\r\n", 11));
    QString bad = m_Dir.filePath(QStringLiteral("bad.txt"));
    WriteFile(bad, "b=2\r\njunk\r\nx1=5\r\n");
    // Two answers are queued, one for each of the two loads below.
    m_pDialogs->openAnswers << zero << bad;
    SourceForm->Load2->trigger();
    SourceForm->Load2->trigger();
    QCOMPARE(m_pDialogs->errors.size(), 2);
    QVERIFY2(m_pDialogs->errors[0].contains(zero), qPrintable(m_pDialogs->errors[0]));
    QCOMPARE(m_pDialogs->errors[1],
             QStringLiteral("Tondra: ") + bad + QStringLiteral(":3: Invalid variable name 'x1'"));
    // Both files begin with a valid b=2. The list must not show it: the lines are checked before
    // anything is taken over, so a refused file changes nothing.
    QCOMPARE(Items(SourceForm->VarsListBox), before);
}

// Each failed load or save must give exactly one error, and the error must contain the path, as
// the user may have no other hint which file was meant.
void SourceFormTest::failedVariablesFilesNameTheFile() {
    ShowSourceForm();
    QString missing = m_Dir.filePath(QStringLiteral("missing.txt"));
    m_pDialogs->openAnswers << missing;
    SourceForm->Load2->trigger();
    QCOMPARE(m_pDialogs->errors.size(), 1);
    QVERIFY2(m_pDialogs->errors[0].contains(missing), qPrintable(m_pDialogs->errors[0]));
    QCOMPARE(Items(SourceForm->VarsListBox), kStartVariables);

    QString unwritable = m_Dir.filePath(QStringLiteral("no-such-folder/vars.txt"));
    m_pDialogs->saveAnswers << unwritable;
    SourceForm->Save3->trigger();
    QCOMPARE(m_pDialogs->errors.size(), 2);
    QVERIFY2(m_pDialogs->errors[1].contains(unwritable), qPrintable(m_pDialogs->errors[1]));

    // Saving over a folder fails without harming what is there.
    QVERIFY(QDir(m_Dir.path()).mkdir(QStringLiteral("taken")));
    QString folder = m_Dir.filePath(QStringLiteral("taken"));
    m_pDialogs->saveAnswers << folder;
    // This goes through the script's save, where the lines above used the variables' one. The
    // folder itself must survive the attempt.
    SourceForm->Save2->trigger();
    QCOMPARE(m_pDialogs->errors.size(), 3);
    QVERIFY(QFileInfo(folder).isDir());
}

// A failed save must leave the former file whole and no half-written one beside it. The test has a
// folder of its own, so that the listing at the end sees nothing but what this save left there.
void SourceFormTest::failedSaveKeepsTheOldFile() {
    ShowSourceForm();
    QTemporaryDir dir;
    QString name = dir.filePath(QStringLiteral("kept.tnd"));
    WriteFile(name, "old script\r\n");
    // 100000 characters are far above the limit of 4096 bytes set below, so the write is sure to
    // hit it.
    SourceForm->SourceMemo->setPlainText(QString(100000, QLatin1Char('x')));
    // A file size limit makes the write fail half-way, as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored above, the write returns an error instead, and that is what the window has to
    // handle.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    m_pDialogs->saveAnswers << name;
    SourceForm->Save2->trigger();
    // The limit is lifted before the first check: a failing QCOMPARE returns from the function at
    // once, and the limit would then hold for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(m_pDialogs->errors.size(), 1);
    QVERIFY2(m_pDialogs->errors[0].contains(name), qPrintable(m_pDialogs->errors[0]));
    QCOMPARE(FileBytes(name), QByteArray("old script\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.tnd")});
}

// Each row gives the bytes of a file, the text the editor must show for them, and the bytes a save
// must then write. Whatever came in, the save writes UTF-8 with CR LF after every line, the last
// one included.
void SourceFormTest::scriptFileRoundTrip_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("CR LF") << QByteArray("a=1\r\n2+3\r\n") << "a=1\n2+3"
                           << QByteArray("a=1\r\n2+3\r\n");
    QTest::newRow("LF and CR") << QByteArray("a=1\n\n2+3\r") << "a=1\n\n2+3"
                               << QByteArray("a=1\r\n\r\n2+3\r\n");
    QTest::newRow("no final break") << QByteArray("2+3") << "2+3" << QByteArray("2+3\r\n");
    // The final break ends the last line and does not start another one, so only one is taken off:
    // two breaks in the file leave one in the editor. Dropping both would lose the empty line,
    // dropping none would add one at each save.
    QTest::newRow("empty last line") << QByteArray("a=1\r\n\r\n") << "a=1\n"
                                     << QByteArray("a=1\r\n\r\n");
    QTest::newRow("UTF-8") << QByteArray("# gr\xc3\xbc\xc3\x9f\r\n1\r\n")
                           << QString::fromUtf8("# gr\u00fc\u00df\n1")
                           << QByteArray("# gr\xc3\xbc\xc3\x9f\r\n1\r\n");
    // The bytes FC and DF are not valid UTF-8 here, so the file is read as Latin-1. The save does
    // not go back to Latin-1: the same two letters are written as C3 BC and C3 9F.
    QTest::newRow("Latin-1") << QByteArray("# gr\xfc\xdf\r\n1\r\n")
                             << QString::fromUtf8("# gr\u00fc\u00df\n1")
                             << QByteArray("# gr\xc3\xbc\xc3\x9f\r\n1\r\n");
    // The mark is neither shown in the editor nor written again. The literal is split so that the
    // a does not become part of the hexadecimal escape before it.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "a=1\r\n")
                                     << "a=1" << QByteArray("a=1\r\n");
    // An empty script gives an empty file, not a single line end.
    QTest::newRow("empty") << QByteArray() << "" << QByteArray();
}

void SourceFormTest::scriptFileRoundTrip() {
    QFETCH(QByteArray, file);
    QFETCH(QString, editor);
    QFETCH(QByteArray, saved);
    ShowSourceForm();
    QString in = m_Dir.filePath(QStringLiteral("in.tnd"));
    QString out = m_Dir.filePath(QStringLiteral("out.tnd"));
    WriteFile(in, file);
    // The target already exists with longer contents than some rows save, so bytes left over from
    // it would show in the comparison.
    WriteFile(out, "old contents");
    m_pDialogs->openAnswers << in;
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(SourceForm->SourceMemo->toPlainText(), editor);
    m_pDialogs->saveAnswers << out;
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(FileBytes(out), saved);
    QCOMPARE(m_pDialogs->openTitles, QStringList{QStringLiteral("Open Tondra source")});
    QCOMPARE(m_pDialogs->saveTitles, QStringList{QStringLiteral("Save Tondra source")});
    QVERIFY(m_pDialogs->errors.isEmpty());
}

void SourceFormTest::scriptFileWithAZeroByteIsRefused() {
    // UTF-16 text, for one: the run would stop at the first zero byte and
    // print 2 for '2+3'.
    ShowSourceForm();
    SourceForm->SourceMemo->setPlainText(QStringLiteral("kept"));
    QString in = m_Dir.filePath(QStringLiteral("utf16.tnd"));
    // The escape \000 is written with three digits because a 3 follows: \03 would be read as one
    // character. The length 10 is given because the bytes contain zeros: five characters of two
    // bytes each.
    WriteFile(in, QByteArray("2\0+\0003\0\r\0\n\0", 10));
    m_pDialogs->openAnswers << in;
    SourceForm->Load1->trigger();
    QCOMPARE(m_pDialogs->errors.size(), 1);
    QVERIFY2(m_pDialogs->errors[0].contains(in), qPrintable(m_pDialogs->errors[0]));
    QCOMPARE(SourceForm->SourceMemo->toPlainText(), QStringLiteral("kept"));
}

// Another program writes the script's file: the window offers to read it
// again (once for that content), and a save over it asks first; also for a
// recovered script, whose file's former content is not known.
void SourceFormTest::aFileChangedOnDiskIsOfferedAgain() {
    ShowSourceForm();
    const QString name = m_Dir.filePath(QStringLiteral("shared.tnd"));
    WriteFile(name, "a=1\r\n");
    SourceForm->OpenFile(name);
    SourceForm->CheckFileOnDisk();
    // As long as the file is what the window read, the check asks nothing.
    QVERIFY(m_pDialogs->questions.isEmpty());
    // The old and the new text have the same length, so the size cannot tell them apart. Waiting
    // more than a second gives a different time even where file times are kept in whole seconds.
    QTest::qWait(1100); // a new modification time
    WriteFile(name, "a=2\r\n");
    // This is one standing answer for every yes-or-no question until it is changed, unlike the
    // queued answers for file names.
    m_pDialogs->yesNoAnswer = true;
    SourceForm->CheckFileOnDisk();
    QCOMPARE(m_pDialogs->questions,
             QStringList{QStringLiteral("Tondra: shared.tnd has changed on disk. Reload it?")});
    QCOMPARE(SourceForm->SourceMemo->toPlainText(), QStringLiteral("a=2"));
    // The reloaded text is what the file holds, so it counts as unchanged and may be replaced
    // later without a question.
    QVERIFY(!SourceForm->SourceMemo->document()->isModified());

    // Declined: not offered again for the same content; a save asks.
    QTest::qWait(1100);
    WriteFile(name, "a=3\r\n");
    // An unsaved change in the editor, so the question has to warn that a reload would lose it.
    SourceForm->SourceMemo->appendPlainText(QStringLiteral("b=1"));
    m_pDialogs->yesNoAnswer = false;
    SourceForm->CheckFileOnDisk();
    SourceForm->CheckFileOnDisk();
    // Two checks, but only one new question: declining once settles it for that content of the
    // file.
    QCOMPARE(m_pDialogs->questions.size(), 2);
    QVERIFY(m_pDialogs->questions[1].endsWith(
        QStringLiteral("Reload it?\nThe changes in the editor would be lost.")));
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(
        m_pDialogs->questions.last(),
        QStringLiteral("Tondra: shared.tnd has changed on disk since it was read. Overwrite it?"));
    // The answer is still No, so the save is called off and the other program's text stays in the
    // file.
    QCOMPARE(FileBytes(name), QByteArray("a=3\r\n"));
    m_pDialogs->yesNoAnswer = true;
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FileBytes(name), QByteArray("a=2\r\nb=1\r\n"));
    // The number of questions is noted after the save, because the save itself has just asked one.
    const int asked = static_cast<int>(m_pDialogs->questions.size());
    // Its own save is no change on disk.
    SourceForm->CheckFileOnDisk();
    QCOMPARE(static_cast<int>(m_pDialogs->questions.size()), asked);

    // A recovered script over a file that holds something else.
    WriteFile(name, "other\r\n");
    SourceForm->SourceMemo->document()->setModified(false);
    // The recovered script brings the file's name with it, but this window has not read that file
    // for it. The save therefore cannot say that the file has changed, and asks in other words.
    SourceForm->RecoverScript({QStringLiteral("x"), name, QStringLiteral("c=3"), false, {}});
    m_pDialogs->yesNoAnswer = false;
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(m_pDialogs->questions.last().endsWith(
                 QStringLiteral("is not what the recovered script was made from. Overwrite it?")),
             qPrintable(m_pDialogs->questions.last()));
    QCOMPARE(FileBytes(name), QByteArray("other\r\n"));
}

void SourceFormTest::titleNamesTheFileAndMarksChanges() {
    ShowSourceForm();
    QPlainTextEdit* editor = SourceForm->SourceMemo;
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("Untitled - Tondra"));
    // The text is typed by key, as setPlainText would leave the document unmodified and the title
    // without its "*".
    QTest::keyClicks(editor, QStringLiteral("1+1"));
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("*Untitled - Tondra"));

    // A new script's Save asks for a name; later ones write without a dialog.
    const QString first = m_Dir.filePath(QStringLiteral("first.tnd"));
    m_pDialogs->saveAnswers << first;
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_pDialogs->saveTitles.size(), 1);
    QCOMPARE(FileBytes(first), QByteArray("1+1\r\n"));
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("first.tnd - Tondra"));
    QTest::keyClicks(editor, QStringLiteral("0"));
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("*first.tnd - Tondra"));
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    // Still one title: the second save knows its file and opens no dialog. The file now holds
    // "1+10", the 0 having been typed behind "1+1".
    QCOMPARE(m_pDialogs->saveTitles.size(), 1);
    QCOMPARE(FileBytes(first), QByteArray("1+10\r\n"));
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("first.tnd - Tondra"));
    // Undoing back to what was saved is no change.
    QTest::keyClicks(editor, QStringLiteral("5"));
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("*first.tnd - Tondra"));
    // The undo takes back the 5 but not the 0 that was saved, as the file written below still
    // holds "1+10".
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("first.tnd - Tondra"));

    // Save As always asks, and the new file becomes the current one.
    const QString second = m_Dir.filePath(QStringLiteral("second.tnd"));
    m_pDialogs->saveAnswers << second;
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_pDialogs->saveTitles, QStringList(2, QStringLiteral("Save Tondra source")));
    QCOMPARE(FileBytes(second), QByteArray("1+10\r\n"));
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("second.tnd - Tondra"));
    // The name is kept as an absolute path, although the title shows only its last part.
    QCOMPARE(SourceForm->FileName(), QFileInfo(second).absoluteFilePath());

    // Loading names the loaded file; New is a new script again.
    m_pDialogs->openAnswers << first;
    QTest::keyClick(editor, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("first.tnd - Tondra"));
    QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), QString());
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("Untitled - Tondra"));
    // At each load and New in this test the text had just been saved or loaded, so no question
    // about changes may have come up.
    QVERIFY(m_pDialogs->questions.isEmpty());
    QVERIFY(m_pDialogs->errors.isEmpty());
}

// Nine rows, three ways to leave the current script times three answers. The answer is passed as
// an int, for which a test column needs no type registration, and is turned back into the enum
// when it is queued.
void SourceFormTest::unsavedChangesAreOffered_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    for (const char* action : {"load", "new", "exit"}) {
        QTest::addRow("%s, save", action) << action << int(TSaveAnswer::saSave);
        QTest::addRow("%s, discard", action) << action << int(TSaveAnswer::saDiscard);
        QTest::addRow("%s, cancel", action) << action << int(TSaveAnswer::saCancel);
    }
}

// The file holds "old" and the editor "old+1", so a look at the file tells whether the answer
// saved it. Every row gets exactly one question, whatever the action.
void SourceFormTest::unsavedChangesAreOffered() {
    QFETCH(QString, action);
    QFETCH(int, answer);
    ShowSourceForm();
    const QString current = m_Dir.filePath(QStringLiteral("current.tnd"));
    const QString other = m_Dir.filePath(QStringLiteral("other.tnd"));
    WriteFile(current, "old\r\n");
    WriteFile(other, "other\r\n");
    SourceForm->OpenFile(current);
    QPlainTextEdit* editor = SourceForm->SourceMemo;
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("+1"));

    m_pDialogs->saveChangesAnswers << TSaveAnswer(answer);
    // Queued in every row, though only a load that goes ahead uses it. When the user cancels, the
    // open dialog must not even appear, which the empty openTitles below shows.
    m_pDialogs->openAnswers << other;
    bool closed = false;
    if (action == QLatin1String("load"))
        QTest::keyClick(editor, Qt::Key_O, Qt::ControlModifier);
    else if (action == QLatin1String("new"))
        QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
    else
        closed = SourceForm->close();

    // For the exit this list also shows that the user is not asked twice: after the question about
    // the changes there is no "Really exit" as well.
    QCOMPARE(m_pDialogs->questions,
             QStringList{QStringLiteral("Tondra: Save changes to current.tnd?")});
    QCOMPARE(FileBytes(current),
             QByteArray(answer == int(TSaveAnswer::saSave) ? "old+1\r\n" : "old\r\n"));
    // The script has a file already, so Save writes there without asking for a name.
    QVERIFY(m_pDialogs->saveTitles.isEmpty());
    if (answer == int(TSaveAnswer::saCancel)) {
        QCOMPARE(editor->toPlainText(), QStringLiteral("old+1"));
        QCOMPARE(SourceForm->windowTitle(), QStringLiteral("*current.tnd - Tondra"));
        QVERIFY(m_pDialogs->openTitles.isEmpty());
        QVERIFY(!closed);
        QVERIFY(SourceForm->isVisible());
    } else if (action == QLatin1String("load")) {
        QCOMPARE(editor->toPlainText(), QStringLiteral("other"));
        QCOMPARE(SourceForm->windowTitle(), QStringLiteral("other.tnd - Tondra"));
    } else if (action == QLatin1String("new")) {
        QCOMPARE(editor->toPlainText(), QString());
        QCOMPARE(SourceForm->windowTitle(), QStringLiteral("Untitled - Tondra"));
    } else {
        QVERIFY(closed);
    }
}

void SourceFormTest::failedSaveKeepsTheChangesAndTheWindow() {
    // Save on a new script asks for a name: cancelling that cancels the exit.
    ShowSourceForm();
    QTest::keyClicks(SourceForm->SourceMemo, QStringLiteral("x=1"));
    m_pDialogs->saveChangesAnswers << TSaveAnswer::saSave;
    // No file name is queued, so the save dialog that follows the answer Save counts as cancelled.
    // The close must then fail, since going on would lose the text the user has just asked to
    // keep.
    QVERIFY(!SourceForm->close());
    QCOMPARE(m_pDialogs->questions,
             QStringList{QStringLiteral("Tondra: Save changes to Untitled?")});
    QCOMPARE(m_pDialogs->saveTitles, QStringList{QStringLiteral("Save Tondra source")});

    // A write that fails keeps the window, the text and the "*".
    m_pDialogs->saveChangesAnswers << TSaveAnswer::saSave;
    // The folder does not exist, so this time a name is given but the write fails. The script must
    // not take over the name either: the title still says Untitled.
    m_pDialogs->saveAnswers << m_Dir.filePath(QStringLiteral("no-such-folder/x.tnd"));
    QVERIFY(!SourceForm->close());
    QCOMPARE(m_pDialogs->errors.size(), 1);
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("*Untitled - Tondra"));
    QCOMPARE(SourceForm->SourceMemo->toPlainText(), QStringLiteral("x=1"));
}

void SourceFormTest::outputClearAndSave() {
    ShowSourceForm();
    Run(QStringLiteral("2+3\n1/3"));
    QString out = m_Dir.filePath(QStringLiteral("output.txt"));
    m_pDialogs->saveAnswers << out;
    SourceForm->Save1->trigger();
    // The pane's lines are saved with CR LF. Printed values have six significant digits, fewer
    // than the fifteen the start variables have in the list.
    QCOMPARE(FileBytes(out), QByteArray("5\r\n0.333333\r\n"));
    QCOMPARE(m_pDialogs->saveTitles, QStringList{QStringLiteral("Save variables")});
    SourceForm->Clear1->trigger();
    QCOMPARE(Output(), QString());
}

void SourceFormTest::closeQueryAnsweredNoKeepsWindow() {
    ShowSourceForm();
    m_pDialogs->yesNoAnswer = false;
    // Nothing was edited, so this is the plain exit question. Answered with No, it must keep the
    // window.
    QVERIFY(!SourceForm->close());
    QVERIFY(SourceForm->isVisible());
    // Ctrl+X cuts in the editor and never exits.
    SourceForm->SourceMemo->setPlainText(QStringLiteral("cut me"));
    SourceForm->SourceMemo->selectAll();
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(SourceForm->SourceMemo->toPlainText(), QString());
    // Undone, the text holds no unsaved change, so Exit asks as ever.
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("Untitled - Tondra"));
    for (QWidget* widget : {static_cast<QWidget*>(SourceForm->VarsListBox),
                            static_cast<QWidget*>(SourceForm->OutputMemo)}) {
        // Ctrl+X is also tried with the focus in the list and in the output pane, where no text of
        // the script can be cut. An Exit shortcut on that key would show there as a further
        // question.
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_X, Qt::ControlModifier);
    }
    QCOMPARE(m_pDialogs->questions.size(), 1);
    // Ctrl+Q is Exit everywhere.
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(SourceForm->isVisible());
    // One question from the first close and one from Ctrl+Q; the cut in between has added none.
    QCOMPARE(m_pDialogs->questions,
             QStringList(2, QStringLiteral("Tondra: Really exit the program?")));
    // The question names the signals that would go.
    m_pDialogs->questions.clear();
    // Run leaves the text unmodified, so the close below asks about the exit and not about saving.
    Run(QStringLiteral("!create(a; 2)"));
    QVERIFY(!SourceForm->close());
    Run(QStringLiteral("!create(b; 2)"));
    QVERIFY(!SourceForm->close());
    // A signal stays in memory from run to run, so the second question names both. One signal is
    // named in a sentence of its own, several are counted and then listed.
    QCOMPARE(m_pDialogs->questions,
             QStringList({QStringLiteral("Tondra: Really exit the program?\n\nThe signal a in "
                                         "memory will be lost."),
                          QStringLiteral("Tondra: Really exit the program?\n\nThe 2 signals in "
                                         "memory (a, b) will be lost.")}));
    m_pDialogs->yesNoAnswer = true;
    QVERIFY(SourceForm->close());
}

void SourceFormTest::viewAndOptionsShowTheirWindows() {
    ShowSourceForm();
    // Ctrl+F5 opens the signal window, while F5 alone runs the script.
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_F5, Qt::ControlModifier);
    QVERIFY(DataPropForm->isVisible());
    QCOMPARE(DataPropForm->windowTitle(), QStringLiteral("Signal properties"));
    // Hidden again, so that its being visible after the run proves that the show command opened
    // it.
    DataPropForm->hide();

    // The show command opens it through the core's user-interface interface.
    Run(QStringLiteral("!create(shown; 8)\n!show(shown)"));
    QCOMPARE(Output(), QString());
    QVERIFY(DataPropForm->isVisible());

    SourceForm->Options1->trigger();
    QVERIFY(OptionsForm->isVisible());
    QCOMPARE(OptionsForm->windowTitle(), QStringLiteral("Options"));
}

void SourceFormTest::splittersStartAtTheFormerSizes() {
    ShowSourceForm();
    // These are exact pixel sizes: a change to the starting layout or window size has to be
    // matched here and in the sums below.
    QCOMPARE(SourceForm->Panel1->width(), 239);
    QCOMPARE(SourceForm->GroupBox1->height(), 224);
    // A wider and taller window gives the room to the editor and the list.
    const int editor = SourceForm->SourceMemo->width();
    const int list = SourceForm->VarsGroupBox->height();
    SourceForm->resize(SourceForm->width() + 200, SourceForm->height() + 100);
    // The layout may follow the resize only after further events, so this comparison waits. Once
    // it holds, the other sizes can be checked directly: of the added room all 200 pixels of width
    // go to the editor and all 100 of height to the list.
    QTRY_COMPARE(SourceForm->SourceMemo->width(), editor + 200);
    QCOMPARE(SourceForm->Panel1->width(), 239);
    QCOMPARE(SourceForm->GroupBox1->height(), 224);
    QCOMPARE(SourceForm->VarsGroupBox->height(), list + 100);

    // Dragging a handle moves the border.
    auto drag = [](QSplitter* splitter, QPoint by) {
        // Handle 1 is the border between the first and the second part; Qt keeps handle 0 hidden
        // at the splitter's start.
        QWidget* handle = splitter->handle(1);
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + by);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + by);
    };
    drag(SourceForm->Splitter1, QPoint(-60, 0));
    // Dragging 60 pixels to the left widens the right-hand panel, 239+60=299. Below, 40 pixels
    // upwards make the lower box taller, 224+40=264.
    QCOMPARE(SourceForm->Panel1->width(), 299);
    drag(SourceForm->Splitter2, QPoint(0, -40));
    QCOMPARE(SourceForm->GroupBox1->height(), 264);
}

// The status line gives the place of the error, counted from 1, while begin and end are the range
// of the marked statement, counted from 0. The two differ for bracket errors: in "a=1\nb=)" the
// message names column 3, the bracket, and the mark covers the whole "b=)" from 4 to 7.
void SourceFormTest::failedRunIsMarkedUntilTheNextEdit_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::newRow("unknown function") << "a=1\nb=zz(1)\nc=3"
                                      << "Line 2, column 1: Unknown function zz" << 4 << 11;
    QTest::newRow("bracket error")
        << "a=1\nb=)"
        << "Line 2, column 3: Internal brackets stack underflow" << 4 << 7;
    QTest::newRow("unmatched") << "a=1\nb=sqrt("
                               << "Line 2, column 7: Unmatching braces" << 4 << 11;
    // The second line starts at position 6 and "x=2;" takes four characters, so the command starts
    // at 10, which is column 5. It is 14 characters long and ends at 24. The statement before it
    // on the same line is not marked.
    QTest::newRow("after a comment and ;")
        << "# one\nx=2;!Fill(nothing)"
        << "Line 2, column 5: Signal not found: nothing" << 10 << 24;
    QTest::newRow("after non-ASCII") << QString::fromUtf8("# \u00e4\u00f6\nb=zz(1)")
                                     << "Line 2, column 1: Unknown function zz" << 5 << 12;
}

void SourceFormTest::failedRunIsMarkedUntilTheNextEdit() {
    QFETCH(QString, script);
    QFETCH(QString, status);
    QFETCH(int, begin);
    QFETCH(int, end);
    ShowSourceForm();
    TScriptEditor* editor = SourceForm->SourceMemo;
    Run(script);
    QCOMPARE(SourceForm->statusBar()->currentMessage(), status);
    QVERIFY(editor->HasFailureMark());
    QCOMPARE(editor->FailureBegin(), begin);
    QCOMPARE(editor->FailureEnd(), end);
    // The output pane keeps its own text.
    QVERIFY(!Output().contains(QStringLiteral("Line ")));

    // The gutter shows the failed line in the mark's colour, the first
    // line not.
    auto gutterColour = [editor](int line) {
        // The gutter's rows are level with the text lines, so the middle of the line's caret
        // rectangle serves as the height of the pixel to look at. The pixel lies next to the left
        // edge, to miss the line number's digits.
        QTextCursor at(editor->document()->findBlockByNumber(line));
        const int y = editor->cursorRect(at).center().y();
        return editor->LineNumbers()->grab().toImage().pixelColor(1, y);
    };
    const int failedLine = editor->document()->findBlock(begin).blockNumber();
    QCOMPARE(gutterColour(failedLine), TScriptEditor::FailureColor());
    QVERIFY(gutterColour(0) != TScriptEditor::FailureColor() || failedLine == 0);

    // A single typed space is enough: after an edit the stored positions may no longer fit the
    // text, so the mark, the status message and the gutter's colour go together.
    QTest::keyClicks(editor, QStringLiteral(" "));
    QVERIFY(!editor->HasFailureMark());
    QVERIFY(editor->extraSelections().isEmpty());
    QCOMPARE(SourceForm->statusBar()->currentMessage(), QString());
    QVERIFY(gutterColour(failedLine) != TScriptEditor::FailureColor());
}

void SourceFormTest::caretPlaceAndLineNumbers() {
    ShowSourceForm();
    TScriptEditor* editor = SourceForm->SourceMemo;
    QCOMPARE(SourceForm->CaretLabel->text(), QStringLiteral("Ln 1, Col 1"));
    QTest::keyClicks(editor, QStringLiteral("ab"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("cd"));
    // Both numbers count from 1, and the column is that of the caret's place: behind the two
    // letters of "cd" it is 3.
    QCOMPARE(SourceForm->CaretLabel->text(), QStringLiteral("Ln 2, Col 3"));
    // A stopped or failed run names the same place as the caret label.
    Run(QStringLiteral("x=1\n\n  y=zz(2)"));
    // The statement begins right after the line break, its leading spaces included, so the place
    // is column 1 and not column 3, where y stands.
    QCOMPARE(SourceForm->CaretLabel->text(), QStringLiteral("Ln 3, Col 1"));
    QVERIFY(
        SourceForm->statusBar()->currentMessage().startsWith(QStringLiteral("Line 3, column 1:")));

    // The gutter sits left of the text and widens with the number of lines.
    QWidget* gutter = editor->LineNumbers();
    QVERIFY(gutter->isVisible());
    const int threeDigits = gutter->width();
    QVERIFY(threeDigits >= editor->fontMetrics().horizontalAdvance(QStringLiteral("999")));
    QCOMPARE(editor->viewport()->x(), gutter->x() + gutter->width());
    // 12000 line breaks make 12001 lines, whose numbers need five digits. The wider gutter must
    // push the text to the right, which the comparison below checks.
    editor->setPlainText(QString(12000, QLatin1Char('\n')));
    QTRY_VERIFY(gutter->width() > threeDigits);
    QCOMPARE(editor->viewport()->x(), gutter->x() + gutter->width());
}

// The second column has one letter for each character of the first, so the two strings must stay
// the same length when a row is changed.
void SourceFormTest::scriptColours_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("marks"); // one letter a character, see below
    // c comment, k command, f function, n number, s sample reference,
    // e what the runner refuses, . no colour. The colours are the runner's
    // readings: the same lines fail or run as marked.
    QTest::newRow("expression") << "x = sin(2.5) + y"
                                << "....fff.nnn.....";
    QTest::newRow("exponent in a number") << "x = sin(2.5e-3) + y"
                                          << "....fff.nnnnnn.....";
    QTest::newRow("command") << "!Fill(s; 3)"
                             << "kkkkk....n.";
    // Command names are case-sensitive: the same line with a capital F in the row above is a known
    // command. Only the name is marked, the number in the call keeps its colour.
    QTest::newRow("unknown command") << "!fill(s; 3)"
                                     << "eeeee....n.";
    QTest::newRow("command after ;") << "a=1;!show(s)"
                                     << "..n.kkkkk...";
    // The runner takes "!" as a command only as a statement's first
    // character.
    QTest::newRow("indented: no command") << " !Fill(s)"
                                          << ".eeeeeeee";
    QTest::newRow("comment") << "# !Fill 3"
                             << "ccccccccc";
    // "#" starts a comment only where a statement could start. After the 2 it is an error, and the
    // whole rest of the line is marked as such.
    QTest::newRow("no comment after a statement") << "2 # !Fill 3"
                                                  << "n.eeeeeeeee";
    QTest::newRow("sample reference") << "[s:1] = [t: i]+1"
                                      << "sssss...ssssss.n";
    // A name may not contain a digit, so what stands before "=" is marked as an error, the space
    // behind the name included, and the 1 in it is not coloured as a number.
    QTest::newRow("no number in a name") << "x1 = .5"
                                         << "eee..nn";
}

void SourceFormTest::scriptColours() {
    QFETCH(QString, line);
    QFETCH(QString, marks);
    ShowSourceForm();
    TScriptEditor* editor = SourceForm->SourceMemo;
    editor->setPlainText(line);
    // Lines are coloured when they are painted, so the test forces a paint at once instead of
    // waiting for the event loop.
    editor->viewport()->repaint();
    const QTextBlock block = editor->document()->firstBlock();
    QVERIFY(TScriptHighlighter::IsColoured(block));
    // The highlighter puts its colours into the block's layout and not into the document's text
    // formats, so they have to be read from there.
    const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
    auto colourAt = [&](int i) {
        for (const QTextLayout::FormatRange& range : formats)
            if (i >= range.start && i < range.start + range.length)
                return range.format.foreground().color();
        // An invalid colour stands for a character that no range covers. It equals the default
        // QColor expected for ".", so a coloured character in such a place fails as well.
        return QColor();
    };
    const QMap<QChar, TScriptHighlighter::TKind> kinds{
        {QLatin1Char('c'), TScriptHighlighter::skComment},
        {QLatin1Char('k'), TScriptHighlighter::skCommand},
        {QLatin1Char('f'), TScriptHighlighter::skFunction},
        {QLatin1Char('n'), TScriptHighlighter::skNumber},
        {QLatin1Char('s'), TScriptHighlighter::skSample},
        {QLatin1Char('e'), TScriptHighlighter::skError}};
    // Checked before the loop, which reads a character of the line for each letter of the marks.
    QCOMPARE(marks.size(), line.size());
    for (int i = 0; i < marks.size(); ++i) {
        const QColor expected = marks[i] == QLatin1Char('.')
                                    ? QColor()
                                    : TScriptHighlighter::KindColor(kinds.value(marks[i]));
        QVERIFY2(colourAt(i) == expected,
                 qPrintable(QStringLiteral("character %1 ('%2')").arg(i).arg(line[i])));
    }
}

void SourceFormTest::colouringWaitsForTheLinesShown() {
    ShowSourceForm();
    TScriptEditor* editor = SourceForm->SourceMemo;
    QString script;
    for (int i = 0; i < 20000; ++i)
        script += QStringLiteral("a=a+1 # line %1\n").arg(i);
    editor->setPlainText(script);
    editor->viewport()->repaint();
    QTextDocument* doc = editor->document();
    QVERIFY(TScriptHighlighter::IsColoured(doc->findBlockByNumber(1)));
    QVERIFY(!TScriptHighlighter::IsColoured(doc->findBlockByNumber(10000)));
    QVERIFY(doc->findBlockByNumber(10000).layout()->formats().isEmpty());

    // An edit out of sight colours its line at once.
    QTextCursor far(doc->findBlockByNumber(15000));
    // The edit goes through a cursor of its own, so the view does not scroll there and nothing
    // paints the line. That it is coloured anyway is the work of the edit.
    far.insertText(QStringLiteral("2+"));
    QVERIFY(TScriptHighlighter::IsColoured(doc->findBlockByNumber(15000)));

    // Scrolled into view, a line is coloured when it is painted.
    QTextCursor middle(doc->findBlockByNumber(10000));
    // The caret is moved there and the view scrolled, then the repaint colours the lines now
    // visible.
    editor->setTextCursor(middle);
    editor->ensureCursorVisible();
    editor->viewport()->repaint();
    QVERIFY(TScriptHighlighter::IsColoured(doc->findBlockByNumber(10000)));
    QVERIFY(!doc->findBlockByNumber(10000).layout()->formats().isEmpty());
}

// A moment after an edit, a name read before any statement or the list gave
// it a value is underlined, and its tooltip says what it reads.
// The tooltip of what is coloured red is the runner's message for it.
void SourceFormTest::redMarksSayWhy() {
    ShowSourceForm();
    TScriptEditor* editor = SourceForm->SourceMemo;
    editor->setPlainText(QStringLiteral("a = [s:2+]\n!fft(s)\nb = 1"));
    editor->viewport()->repaint();
    // Position 6 lies in the sample reference with the missing operand, 12 in the unknown
    // command's name, and 22 in the third line, which has no error and so no tooltip.
    QCOMPARE(editor->ToolTipAt(6), QStringLiteral("Missing operand of '+'"));
    QCOMPARE(editor->ToolTipAt(12), QStringLiteral("Unknown signal function 'fft'."));
    QCOMPARE(editor->ToolTipAt(22), QString());

    // A statement carried over three lines inside brackets runs, and its
    // closing bracket is not red; an edit above that opens a bracket
    // colours it anew when painted.
    editor->setPlainText(QStringLiteral("!create(s; 4)\n!Fill(s; 2;\n  0;\n  3)"));
    editor->viewport()->repaint();
    QTextDocument* doc = editor->document();
    // The last line is "  3)", so its bracket is the fourth character. Its opening partner stands
    // two lines higher, and the line taken by itself would look unbalanced.
    const int close = doc->findBlockByNumber(3).position() + 3;
    QCOMPARE(editor->ToolTipAt(close), QString());
    // The same text is run to show that the runner agrees with the colours: no message appears in
    // the output.
    Run(editor->toPlainText());
    QVERIFY2(SourceForm->OutputMemo->toPlainText().isEmpty(), qPrintable(Output()));
    editor->setPlainText(QStringLiteral("y = 1 +\n2)"));
    editor->viewport()->repaint();
    QCOMPARE(editor->ToolTipAt(9), QStringLiteral("Internal brackets stack underflow"));
    QTextCursor open(doc->findBlockByNumber(0));
    // Four steps to the right is just before the 1. With the new bracket there, the one in the
    // second line moves from position 9 to 10 and now has a partner. Its own line was not edited,
    // so the change has to carry over from the line above.
    open.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
    open.insertText(QStringLiteral("("));
    editor->viewport()->repaint();
    QCOMPARE(doc->toPlainText(), QStringLiteral("y = (1 +\n2)"));
    QCOMPARE(editor->ToolTipAt(10), QString());
}

void SourceFormTest::namesReadBeforeAValueAreUnderlined() {
    ShowSourceForm();
    TScriptEditor* editor = SourceForm->SourceMemo;
    editor->setPlainText(QStringLiteral("y = zz + b\nzz = 2\nzz + y"));
    // The names are worked out a moment after the edit, so the test waits for them. Two are found:
    // zz, read at position 4 before the second line sets it, and b. The zz and y in the last line
    // have got their values by then.
    QTRY_COMPARE(static_cast<int>(editor->UndefinedNames().size()), 2);
    QCOMPARE(editor->UndefinedNames()[0].position, 4);
    QCOMPARE(editor->UndefinedNames()[0].name, QStringLiteral("zz"));
    QCOMPARE(editor->UndefinedNames()[1].name, QStringLiteral("b"));
    QCOMPARE(editor->ToolTipAt(5), QStringLiteral("zz is not defined: it reads 0"));
    QCOMPARE(editor->ToolTipAt(0), QString());
    // A value in the variables list defines it.
    Run(QStringLiteral("b = 1"));
    editor->setPlainText(QStringLiteral("y = zz + b\nzz = 2\nzz + y"));
    // With b in the list only zz is left. That it gets a value in the second line does not help
    // the first.
    QTRY_COMPARE(static_cast<int>(editor->UndefinedNames().size()), 1);
    QCOMPARE(editor->UndefinedNames()[0].name, QStringLiteral("zz"));

    // A run adds a name it only read with 0, which defines it from then on;
    // under strict names such a name keeps its underline until a statement
    // or the value box gives it a value.
    Run(QStringLiteral("q = qq + 1"));
    QVERIFY(Items(SourceForm->VarsListBox).contains(QStringLiteral("qq=0")));
    editor->setPlainText(QStringLiteral("qq + b"));
    QTRY_VERIFY(editor->UndefinedNames().empty());
    // Switching the option has to renew the underlines without an edit. Only qq gets one, as its 0
    // came from being read, while b was given its value by a statement.
    OptionsForm->StrictCheckBox->setChecked(true);
    QTRY_COMPARE(static_cast<int>(editor->UndefinedNames().size()), 1);
    QCOMPARE(editor->UndefinedNames()[0].name, QStringLiteral("qq"));
    Run(QStringLiteral("qq = 3"));
    editor->setPlainText(QStringLiteral("qq + b"));
    QTRY_VERIFY(editor->UndefinedNames().empty());
}

// The tooltip of a library function's call lists the values it will use;
// those the call leaves out are the last call's, and say so.
void SourceFormTest::callTipsShowTheRememberedParameters() {
    ShowSourceForm();
    Run(QStringLiteral("!create(a; 20000)\n!Formula(a; sin(n/10); 0; 11024)"));
    TScriptEditor* editor = SourceForm->SourceMemo;
    // The call gives the target and the expression. The tooltip must take these from the text and
    // the other two values, 0 and 11024, from the run above. Position 12 lies in the command's
    // name.
    editor->setPlainText(QStringLiteral("x = 1;!Formula(a; cos(n))"));
    const QString tip = editor->ToolTipAt(12);
    QVERIFY2(tip.startsWith(QStringLiteral("Formula will use:")), qPrintable(tip));
    QVERIFY2(tip.contains(QStringLiteral("target = a\n")), qPrintable(tip));
    QVERIFY2(tip.contains(QStringLiteral("expression = cos(n)\n")), qPrintable(tip));
    QVERIFY2(tip.contains(QStringLiteral("first = 0  (remembered from the last call)")),
             qPrintable(tip));
    QVERIFY2(tip.contains(QStringLiteral("last = 11024  (remembered from the last call)")),
             qPrintable(tip));
    // Position 2 is the "=" of the statement before the call, so the call's tooltip must not
    // spread over the whole line.
    QCOMPARE(editor->ToolTipAt(2), QString());
}

// A call that leaves out a parameter keeping another value than its
// default gets a mark in the gutter, its tooltip naming the value; under
// strict names the run refuses it, naming the parameter.
void SourceFormTest::rememberedValuesAreMarkedAndStrictNamesRefuseThem() {
    ShowSourceForm();
    // The given end 500 lies beyond the signal, whose 100 samples are numbered 0 to 99, and 99 is
    // what the command remembers. For the longer signal b that value would quietly leave most of
    // it out, which is the case the mark is for.
    Run(QStringLiteral("!create(a; 100)\n!create(b; 100000)\n!Formula(a; 2; 0; 500)"));
    TScriptEditor* editor = SourceForm->SourceMemo;
    editor->setPlainText(QStringLiteral("x = 1\n!Formula(b; 2)\n!Formula(b; 2; 0; -1)"));
    // Only the call in the second line is marked, at position 6. The third line gives every
    // parameter. First is left out too, but its remembered 0 is its default, so the tooltip must
    // not mention it.
    QTRY_COMPARE(static_cast<int>(editor->RememberedCalls().size()), 1);
    QCOMPARE(editor->RememberedCalls()[0].position, 6);
    const QString tip = editor->RememberedCalls()[0].tip;
    QVERIFY2(tip.contains(QStringLiteral("last = 99 from an earlier call (its default is -1)")),
             qPrintable(tip));
    QVERIFY2(!tip.contains(QStringLiteral("first")), qPrintable(tip));
    // The mark lies on the call's line of the gutter, with the tooltip.
    auto lineY = [editor](int line) {
        return editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(line)))
            .center()
            .y();
    };
    const QImage gutter = editor->LineNumbers()->grab().toImage();
    // The grabbed image has device pixels, while the editor's coordinates are logical ones, so
    // both parts of the position are scaled before the pixel is read.
    const qreal ratio = gutter.devicePixelRatio();
    auto markAt = [&](int line) {
        return gutter.pixelColor(qRound(4 * ratio), qRound(lineY(line) * ratio)) ==
               TScriptEditor::RememberedColor();
    };
    QVERIFY(markAt(1));
    QVERIFY(!markAt(0) && !markAt(2));
    QCOMPARE(editor->GutterTipAt(lineY(1)), tip);
    QCOMPARE(editor->GutterTipAt(lineY(0)), QString());
    // A call earlier in the script counts as it sets the value.
    editor->setPlainText(QStringLiteral("!Fill(b; 5; 3)\n!Fill(b)"));
    // The result of the previous text also has one call, so waiting for the size alone could end
    // too early. The position tells them apart: 6 before, and 15 for the new text, where the first
    // line has 14 characters and a break. While there is not exactly one call the expression gives
    // -1, so it does not read an element that is missing.
    QTRY_COMPARE(editor->RememberedCalls().size() == 1 ? editor->RememberedCalls()[0].position : -1,
                 15);
    // This text is not run: the value 5 and its line number come from reading the script above the
    // call.
    QVERIFY2(editor->RememberedCalls()[0].tip.contains(
                 QStringLiteral("value = 5 as line 1 sets it (its default is 0)")),
             qPrintable(editor->RememberedCalls()[0].tip));

    // The same call as before, now refused with a message that names the parameter, the value it
    // would keep and its default.
    OptionsForm->StrictCheckBox->setChecked(true);
    Run(QStringLiteral("!Formula(b; 2)"));
    QVERIFY2(Output().endsWith(QStringLiteral("Formula leaves out last, which keeps 99 from an "
                                              "earlier call (its default is -1)\n")),
             qPrintable(Output()));
    // The signal still has its zeros, so the call was refused before it wrote anything.
    QCOMPARE(AppSession().DataManager.FindBlock("b")->At(0), 0.0);
    OptionsForm->StrictCheckBox->setChecked(false);
    Run(QStringLiteral("!Formula(b; 2)"));
    // Without strict names the call goes through with the remembered end, which is inclusive:
    // sample 99 is set to 2 and sample 100 is untouched.
    QCOMPARE(AppSession().DataManager.FindBlock("b")->At(99), 2.0);
    QCOMPARE(AppSession().DataManager.FindBlock("b")->At(100), 0.0);
}

// Creates the QApplication and runs the slots of the class. The include after it brings in the
// code moc makes for a Q_OBJECT class declared in a .cpp file, and has to follow the class.
QTEST_MAIN(SourceFormTest)
#include "SourceFormTest.moc"
