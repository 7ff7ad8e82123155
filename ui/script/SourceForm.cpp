/*
 * Runs the script window: a script editor beside a list of variables and an output pane, with
 * menus, autosave and a check of the script's file on disk. A run takes the editor's text and the
 * variables list to a background worker; RunSource starts it, shows printed text as it arrives,
 * and at the end writes the variables back to the list and hands a failure to ShowFailure.
 * SetRunning locks the script and the variables in between. What was last read from or written to
 * the file is kept by RememberDisk, and CheckFileOnDisk and MayOverwrite compare the disk with it.
 * Steps that would lose the text go through MayReplaceScript, and closing during a run is
 * completed by the run's Finished signal.
 */
#include "ui/script/SourceForm.h"

#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "script/LineList.h"
#include "script/NameReads.h"
#include "script/ScriptRunner.h"
#include "script/Session.h"
#include "script/VariablesFile.h"
#include "ui/common/ErrorDisplay.h"
#include "ui/common/Forms.h"
#include "ui/common/OptionsForm.h"
#include "ui/common/RunPanel.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/TypedValues.h"
#include "ui/script/Autosave.h"
#include "ui/script/LiveOutput.h"
#include "ui/script/NameHints.h"
#include "ui/script/ScriptEditor.h"
#include "ui/script/ScriptHighlighter.h"
#include "ui/script/ScriptText.h"
#include "ui/script/TextFiles.h"
#include "ui/script/ValEditForm.h"
#include "ui/signal/TndrProp.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <set>

namespace {

// The selection keeps its colours while the widget has no focus.
void KeepSelectionVisible(QWidget* widget) {
    // A copy of the widget's palette, so the change takes effect only through setPalette below.
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    widget->setPalette(palette);
}

} // namespace

// The list widget is made in the initialiser list because m_VarsLines is built on it;
// CreateComponents gives it its parent later. The body's order matters: Autosave and the
// connections need the editor that CreateComponents makes, and UpdateTitle and Clear2Click use the
// finished window.
TSourceForm::TSourceForm(QWidget* parent)
    : QMainWindow(parent), VarsListBox(new QListWidget), m_VarsLines(VarsListBox) {
    setObjectName(QStringLiteral("SourceForm"));
    move(200, 108);
    resize(520, 415);
    CreateComponents();
    CreateMenus();
    connect(SourceMemo->document(), &QTextDocument::modificationChanged, this,
            &TSourceForm::UpdateTitle);
    // The name is asked for through a callback, not passed once, because New, Load, Save As and
    // recovery all change it.
    Autosave = new TAutosave(
        SourceMemo, [this] { return m_sFileName; }, this);
    // The document turns unmodified when it is saved, loaded or emptied, and also when undo
    // returns to the saved state. In each case the autosaved copy has nothing left to protect.
    connect(SourceMemo->document(), &QTextDocument::modificationChanged, this,
            [this](bool modified) {
                if (!modified)
                    Autosave->Remove();
            });
    // A failed autosave is said once and marked until one succeeds.
    auto* autosaveMark = new QLabel(this);
    autosaveMark->setObjectName(QStringLiteral("AutosaveMark"));
    autosaveMark->hide();
    statusBar()->addPermanentWidget(autosaveMark);
    // An empty mark hides the label again; the reason goes both to its tooltip and, if there is
    // one, to the status bar.
    connect(Autosave, &TAutosave::StateChanged, this,
            [this, autosaveMark](const QString& mark, const QString& reason) {
                autosaveMark->setText(mark);
                autosaveMark->setToolTip(reason);
                autosaveMark->setVisible(!mark.isEmpty());
                if (!reason.isEmpty())
                    statusBar()->showMessage(reason);
            });
    connect(&AppRunner(), &TBackgroundRun::Started, this, [this] { SetRunning(true); });
    // The second half of closing during a run: closeEvent refused the first attempt and set
    // m_bCloseConfirmed, so this close() asks nothing more.
    connect(&AppRunner(), &TBackgroundRun::Finished, this, [this] {
        SetRunning(false);
        if (m_bCloseConfirmed)
            close();
    });
    SourceMemo->setFocus();
    UpdateTitle();
    // Fills the variables list with its starting values, so that the first run already has them.
    Clear2Click();
}

void TSourceForm::CreateComponents() {
    auto* central = new QWidget(this);
    setCentralWidget(central);

    SourceMemo = new TScriptEditor(central);
    SourceMemo->setObjectName(QStringLiteral("SourceMemo"));
    SourceMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    SourceMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SourceMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    KeepSelectionVisible(SourceMemo);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Splitter2 = new QSplitter(Qt::Vertical, Panel1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);

    VarsGroupBox = new QGroupBox(QStringLiteral("Variables"), Panel1);
    VarsGroupBox->setObjectName(QStringLiteral("VarsGroupBox"));
    // Made without a parent in the constructor; from here on the group box owns it.
    VarsListBox->setParent(VarsGroupBox);
    VarsListBox->setObjectName(QStringLiteral("VarsListBox"));
    auto* varsLayout = new QVBoxLayout(VarsGroupBox);
    varsLayout->setContentsMargins(4, 4, 4, 4);
    varsLayout->addWidget(VarsListBox);

    GroupBox1 = new QGroupBox(QStringLiteral("Output"), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    OutputMemo = new QPlainTextEdit(GroupBox1);
    OutputMemo->setObjectName(QStringLiteral("OutputMemo"));
    OutputMemo->setReadOnly(true);
    OutputMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Makes the pane emit customContextMenuRequested, which opens OutputPopupMenu, instead of
    // showing its standard menu.
    OutputMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    KeepSelectionVisible(OutputMemo);
    auto* outputLayout = new QVBoxLayout(GroupBox1);
    outputLayout->setContentsMargins(4, 4, 4, 4);
    outputLayout->addWidget(OutputMemo);

    Splitter2->addWidget(VarsGroupBox);
    Splitter2->addWidget(GroupBox1);
    // Extra height goes to the variables; the output pane keeps its own. The starting sizes are
    // set in showEvent.
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(Splitter2);

    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    Splitter1->addWidget(SourceMemo);
    Splitter1->addWidget(Panel1);
    // A wider window widens the editor; the right column keeps its width.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    layout->addWidget(Splitter1);

    OutputPopupMenu = new QMenu(this);
    OutputPopupMenu->setObjectName(QStringLiteral("OutputPopupMenu"));
    Clear1 = OutputPopupMenu->addAction(QStringLiteral("Clear"), this, &TSourceForm::Clear1Click);
    Save1 = OutputPopupMenu->addAction(QStringLiteral("Save"), this, &TSourceForm::Save1Click);

    // Owned by the editor's document.
    new TScriptHighlighter(SourceMemo, AppSession().FuncManager.GetFunctionNames());
    // Owned by the editor.
    m_pNameHints = new TNameHints(SourceMemo, AppSession(), [this] {
        // The names the hints may take as known. Under strict names, those in m_ReadCreated are
        // taken out: they are in the list only because an earlier run created them without an
        // assignment. OptionsForm is tested because the hints may ask before that window exists;
        // then no name is taken out.
        std::set<std::string> names = ListNames();
        if (OptionsForm != nullptr && OptionsForm->StrictNames())
            for (const std::string& name : m_ReadCreated)
                names.erase(name);
        return names;
    });
    // A reset, an insertion or a changed row can alter the names in the list, so each asks for new
    // hints.
    connect(VarsListBox->model(), &QAbstractItemModel::modelReset, m_pNameHints,
            &TNameHints::Schedule);
    connect(VarsListBox->model(), &QAbstractItemModel::rowsInserted, m_pNameHints,
            &TNameHints::Schedule);
    connect(VarsListBox->model(), &QAbstractItemModel::dataChanged, m_pNameHints,
            &TNameHints::Schedule);
    RunPanel = new TRunPanel(AppRunner(), this);
    statusBar()->addPermanentWidget(RunPanel);
    CaretLabel = new QLabel(this);
    CaretLabel->setObjectName(QStringLiteral("CaretLabel"));
    statusBar()->addPermanentWidget(CaretLabel);
    connect(SourceMemo, &QPlainTextEdit::cursorPositionChanged, this,
            &TSourceForm::UpdateCaretLabel);
    // The status bar still shows the failure's message when its mark in the editor goes; both are
    // to disappear together.
    connect(SourceMemo, &TScriptEditor::FailureCleared, statusBar(), &QStatusBar::clearMessage);
    UpdateCaretLabel();
    // Escape and Ctrl+Break stop a run from any window; they exist only
    // while one is on, so that Escape keeps its meaning otherwise.
    m_pStopKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_pBreakKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Pause), this);
    for (QShortcut* key : {m_pStopKey, m_pBreakKey}) {
        key->setContext(Qt::ApplicationShortcut);
        key->setEnabled(false);
        connect(key, &QShortcut::activated, &AppRunner(), &TBackgroundRun::RequestStop);
    }

    connect(VarsListBox, &QListWidget::itemDoubleClicked, this, &TSourceForm::VarsListBoxDblClick);
    connect(OutputMemo, &QWidget::customContextMenuRequested, this,
            &TSourceForm::OutputMemoContextMenu);
}

void TSourceForm::CreateMenus() {
    QMenuBar* MainMenu1 = menuBar();
    // Adds one menu item. An empty key sequence leaves it without a shortcut, and a null handler
    // leaves it unconnected, which connect itself would not accept.
    auto add = [this](QMenu* menu, const char* caption, const QKeySequence& shortcut,
                      void (TSourceForm::*handler)()) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setShortcut(shortcut);
        if (handler != nullptr)
            connect(action, &QAction::triggered, this, handler);
        return action;
    };

    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    New1 = add(File1, "&New", QKeySequence(Qt::CTRL | Qt::Key_N), &TSourceForm::New1Click);
    Load1 = add(File1, "&Load", QKeySequence(Qt::CTRL | Qt::Key_O), &TSourceForm::Load1Click);
    Save2 = add(File1, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), &TSourceForm::Save2Click);
    SaveAs1 = add(File1, "Save &As", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                  &TSourceForm::SaveAs1Click);
    Run1 = add(File1, "&Run", QKeySequence(Qt::Key_F5), &TSourceForm::Run1Click);
    // Ctrl+Q as in other programs; Ctrl+X is Cut, wherever text is focused.
    Exit1 = add(File1, "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q), &TSourceForm::Exit1Click);

    Variables1 = MainMenu1->addMenu(QStringLiteral("&Variables"));
    Clear2 = add(Variables1, "&Clear", QKeySequence(Qt::Key_F4), &TSourceForm::Clear2Click);
    Load2 = add(Variables1, "&Load", QKeySequence(), &TSourceForm::Load2Click);
    Save3 = add(Variables1, "&Save", QKeySequence(), &TSourceForm::Save3Click);

    Signal1 = MainMenu1->addMenu(QStringLiteral("&Signal"));
    View1 = add(Signal1, "&View", QKeySequence(Qt::CTRL | Qt::Key_F5), &TSourceForm::View1Click);
    // Signal/Clear has no handler: the item does nothing.
    Clear3 = add(Signal1, "&Clear", QKeySequence(Qt::CTRL | Qt::Key_F4), nullptr);

    Options1 = MainMenu1->addAction(QStringLiteral("&Options"));
    connect(Options1, &QAction::triggered, this, &TSourceForm::Options1Click);
}

namespace {

// One script run: what goes to the worker and what comes back.
struct TScriptRun {
    // UTF-8 bytes with "\n" line breaks; failOffset counts in these bytes, not in editor
    // positions.
    std::string script;
    // Goes in as the lines of the variables list and comes back as RunScript leaves them.
    TLineList variables;
    // The whole output of the run. The part already shown came through live, so only what lies
    // beyond live.Taken() is still to be appended at the end.
    std::string output;
    TLiveOutput live;
    int failOffset = 0;
    // Stays false when RunScript throws, since the assignment is then never reached.
    bool ok = false;
    // The separator line before its output, until that begins.
    QString heading;
};

} // namespace

// The text before the first "=" of each line, trimmed: "a = 1" gives "a". Lines without "=" give
// no name, and a name that occurs twice is returned once.
std::set<std::string> TSourceForm::ListNames() const {
    std::set<std::string> names;
    for (const std::string& line : m_VarsLines.Lines())
        if (const size_t equals = line.find('='); equals != std::string::npos)
            names.insert(Trim(std::string_view(line).substr(0, equals)));
    return names;
}

void TSourceForm::RefreshHints() {
    m_pNameHints->Schedule();
}

// Starts a run and returns at once; `finished` is called later on the window, after the list and
// the output pane are up to date. It is not called when the worker ended with an exception, which
// is shown instead.
void TSourceForm::RunSource(std::string text, RunFinished finished) {
    SourceMemo->ClearFailure();
    statusBar()->clearMessage();
    // Shared by the worker, the progress ticks and the completion, which outlive this call; the
    // last of them to go frees it.
    auto run = std::make_shared<TScriptRun>();
    run->script = std::move(text);
    run->heading =
        QStringLiteral("--- Run %1: %2, %3 ---")
            .arg(++m_iRuns)
            .arg(ScriptName(), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    // The worker gets its own copy of the lines, since the list is a widget and belongs to the
    // window thread.
    run->variables.SetText(m_VarsLines.Text());
    TSession& session = AppSession();
    // Taken from the options before the worker starts, so that the whole run begins under one
    // setting.
    session.StrictNames = OptionsForm->StrictNames();
    session.StrictParameters = session.StrictNames;
    // The run is one step of the signals' undo history.
    DataPropForm->BeginScriptStep();
    // What the statements print reaches the pane on each progress tick.
    auto showPrinted = connect(&AppRunner(), &TBackgroundRun::Progress, this, [this, run] {
        // A tick may bring nothing new. The heading is then kept for the first tick that does, and
        // a run that prints nothing leaves no heading.
        const std::string printed = run->live.Take();
        if (!printed.empty())
            AppendOutput(printed, run->heading);
    });
    AppRunner().Start(
        [run, &session] {
            // On the worker thread: this touches the run's own data and the session, but no
            // widget. Printed text reaches the pane by way of live.
            run->ok =
                RunScript(session, run->script, run->failOffset, run->variables, run->output,
                          [&live = run->live](std::string_view printed) { live.Add(printed); });
        },
        [this, run, showPrinted, finished = std::move(finished)](std::exception_ptr error) {
            // First of all, so that no later tick appends to the pane beside the final append
            // below.
            disconnect(showPrinted);
            // Closes the undo step opened before the start. It comes before the code that
            // rethrows, so a failed run closes its step too.
            DataPropForm->EndScriptStep();
            // Must come before SetLines below: NameEffects is given the names from before the run,
            // and the list still holds them because it was locked while the worker ran.
            const TNameEffects effects =
                NameEffects(run->script, ListNames(), m_pNameHints->ExpressionParameters());
            // An assigned name no longer counts as created by reading. The insertion comes second,
            // so a name found in both sets stays marked. Both come before SetLines, whose list
            // changes call for new hints that read this set.
            for (const std::string& name : effects.assigned)
                m_ReadCreated.erase(name);
            m_ReadCreated.insert(effects.created.begin(), effects.created.end());
            m_VarsLines.SetLines(KeepUnconvertedLines(m_VarsLines.Lines(), run->variables.Lines()));
            // Take must come before Taken, so that the count includes what it just returned. With
            // 100 bytes of output, 60 shown by ticks and 30 taken here, Taken is 90 and the last
            // 10 bytes are added from output. This relies on the live text being a prefix of
            // output.
            std::string rest = run->live.Take();
            rest += std::string_view(run->output).substr(run->live.Taken());
            if (!rest.empty())
                AppendOutput(rest, run->heading);
            // The worker's exception is thrown again here, on the window thread, so that
            // RunHandler treats it like one from any other command.
            RunHandler(this, [&] {
                if (error)
                    std::rethrow_exception(error);
                finished(run->ok, run->failOffset, run->output);
            });
        });
}

// Locks whatever would change the script or the variables under the worker. The editor is
// read-only, so the text still matches the failure offset when the run ends, and the list must
// keep the names from before the run for NameEffects. The two stop keys work the other way round.
void TSourceForm::SetRunning(bool running) {
    SourceMemo->setReadOnly(running);
    // Signal/View stays: the signal window shows what it drew before and
    // refreshes after the run.
    for (QAction* action : {New1, Load1, Run1, Clear2, Load2})
        action->setEnabled(!running);
    VarsListBox->setEnabled(!running);
    m_pStopKey->setEnabled(running);
    m_pBreakKey->setEnabled(running);
}

// Puts the heading, if it is still due, and then the text at the end of the pane. The heading is
// cleared by the first call even when it was not shown, so a run that started on an empty pane
// gets none later either.
void TSourceForm::AppendOutput(const std::string& text, QString& heading) {
    QTextCursor cursor = OutputMemo->textCursor();
    // insertPlainText writes at the text cursor and would replace a selection, so the cursor is
    // first moved to the end.
    cursor.movePosition(QTextCursor::End);
    OutputMemo->setTextCursor(cursor);
    if (!heading.isEmpty() && !OutputMemo->document()->isEmpty()) {
        // On a line of its own, also after a failure's message.
        const bool lineEnded = OutputMemo->document()->lastBlock().text().isEmpty();
        // An empty last block means that the text ended with a line break. After "a\n" the heading
        // follows directly; after "a" a break is put in first.
        OutputMemo->insertPlainText((lineEnded ? QString() : QStringLiteral("\n")) + heading +
                                    QLatin1Char('\n'));
    }
    heading.clear();
    OutputMemo->insertPlainText(QString::fromStdString(text));
    OutputMemo->ensureCursorVisible();
}

// Runs the selection if there is one, otherwise the whole text; an empty script starts nothing.
void TSourceForm::Run1Click() {
    RunHandler(this, [this] {
        QTextCursor cursor = SourceMemo->textCursor();
        const bool selection = cursor.hasSelection();
        std::string script =
            ScriptBytes(selection ? cursor.selectedText() : SourceMemo->toPlainText());
        if (script.empty())
            return;
        // A copy for ShowFailure, as the script itself is moved into the run.
        const std::string ran = script;
        // Positions in a failed run count from the start of what was run; this is added to turn
        // them into positions in the document.
        const int start = selection ? cursor.selectionStart() : 0;
        RunSource(std::move(script), [this, selection, start, ran](bool ok, int failOffset,
                                                                   const std::string& output) {
            // After a run of a selection the caret stays, because moving it would drop the
            // selection that the user may want to run again.
            if (!ok)
                ShowFailure(ran, start, failOffset, output, !selection);
        });
    });
}

// Marks the failing statement and reports the place in the status bar. Byte offsets become editor
// positions before `start` is added: for "ä=q" selected at position 10, a failure at byte 3 (the
// q, as ä takes two bytes) is character 2 and so position 12.
void TSourceForm::ShowFailure(const std::string& script, int start, int failOffset,
                              const std::string& output, bool moveCaret) {
    int begin = 0;
    int end = 0;
    FailedStatementBytes(script, failOffset, begin, end);
    SourceMemo->MarkFailure(start + EditorPosition(script, begin),
                            start + EditorPosition(script, end));
    // A cursor of its own, so that line and column can be worked out even when the visible caret
    // is not to move. They count in the whole document, also for a run of a selection.
    QTextCursor caret(SourceMemo->document());
    caret.setPosition(start + EditorPosition(script, failOffset));
    if (moveCaret) {
        SourceMemo->setTextCursor(caret);
        SourceMemo->setFocus();
    }
    statusBar()->showMessage(QStringLiteral("Line %1, column %2: %3")
                                 .arg(caret.blockNumber() + 1)
                                 .arg(caret.positionInBlock() + 1)
                                 .arg(FailureMessage(output)));
}

void TSourceForm::UpdateCaretLabel() {
    // Block and column count from 0 in Qt and from 1 here: a caret at the very start shows "Ln 1,
    // Col 1".
    const QTextCursor caret = SourceMemo->textCursor();
    CaretLabel->setText(QStringLiteral("Ln %1, Col %2")
                            .arg(caret.blockNumber() + 1)
                            .arg(caret.positionInBlock() + 1));
}

// Edits the value of the current line. The line is split at its first "=", so "x=3" gives the name
// x and the value 3; a line without "=" cannot be edited.
void TSourceForm::VarsListBoxDblClick() {
    RunHandler(this, [this] {
        int index = VarsListBox->currentRow();
        if (index < 0)
            return;
        QString line = VarsListBox->item(index)->text();
        qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            return;
        ValEditForm->NameLabel->setText(line.left(equals));
        ValEditForm->ValueEdit->setText(line.mid(equals + 1));
        // The value is an expression over the list's other values, as a
        // statement would read it; a misspelt name is refused, not read as 0.
        ValEditForm->ReadValue = [this](const QString& typed, QString& value, QString& reason) {
            // The list is loaded into the session first, because ReadExpression looks up the names
            // of the typed text there.
            TEvaluator loader(AppSession());
            try {
                loader.LoadVariables(m_VarsLines.Text());
            } catch (const MessageError&) {
                // Another line that cannot load: this value is still read.
            }
            double number = 0.0;
            std::string message;
            if (!ReadExpression(AppSession(), ScriptBytes(typed), number, message)) {
                reason = QString::fromStdString(message);
                return false;
            }
            // The dialog gets the number back as text, not the expression: 2*3 becomes the text of
            // 6.
            value = QString::fromStdString(FloatToStr(number));
            return true;
        };
        const int answer = ValEditForm->exec();
        // The dialog lives on after this call, so the closure, which holds `this`, is taken out
        // again whether or not the answer was accepted.
        ValEditForm->ReadValue = nullptr;
        if (answer != QDialog::Accepted)
            return;
        VarsListBox->item(index)->setText(ValEditForm->NameLabel->text() + QLatin1Char('=') +
                                          ValEditForm->ValueEdit->text());
        // A value given by hand makes the name a deliberate one, so strict names no longer hold it
        // back from the hints. The key is trimmed as in ListNames, or it would not match.
        m_ReadCreated.erase(Trim(ScriptBytes(ValEditForm->NameLabel->text())));
        // The whole list goes through an evaluator and back, so that the edited line ends up in
        // the form in which the evaluator saves variables.
        TEvaluator evaluator(AppSession());
        evaluator.LoadVariables(m_VarsLines.Text());
        TLineList saved;
        saved.SetText(evaluator.SaveVariables());
        m_VarsLines.SetLines(KeepUnconvertedLines(m_VarsLines.Lines(), saved.Lines()));
        // Puts the current row back on the edited line after the list has been rewritten.
        VarsListBox->setCurrentRow(index);
    });
}

void TSourceForm::Clear2Click() {
    RunHandler(this, [this] {
        // Nothing read by earlier runs counts any more; emptied before the list changes, as new
        // hints read both.
        m_ReadCreated.clear();
        m_VarsLines.SetText(ResetVariables(AppSession()));
    });
}

void TSourceForm::Load2Click() {
    RunHandler(this, [this] {
        QString fileName = Dialogs().OpenFileName(this, OpenDialog2);
        if (fileName.isEmpty())
            return;
        // The file is read and checked completely before the list is touched, so a file that is
        // refused leaves the variables as they were.
        const std::string bytes = ReadFileBytes(fileName);
        if (bytes.find('\0') != std::string::npos)
            throw PlatformError(
                QStringLiteral("Cannot read file \"%1\". It holds a zero byte: no variables text.")
                    .arg(fileName)
                    .toStdString());
        const TVariablesFile file = ReadVariablesFile(Utf8FromFileBytes(bytes));
        // Lines count from 1 and 0 means that none is bad. The error puts the file name and the
        // line before the reason, in the form "name:3: reason".
        if (file.badLine != 0)
            throw PlatformError(QStringLiteral("%1:%2: %3")
                                    .arg(fileName)
                                    .arg(file.badLine)
                                    .arg(QString::fromStdString(file.message))
                                    .toStdString());
        // e and Pi stay, as a run would put them back.
        TRunState constants;
        // The reset is done on a run state made for it, not on the session's, because only the
        // text of the starting variables is wanted here.
        TLineList start;
        start.SetText(ResetVariables(constants));
        m_ReadCreated.clear();
        m_VarsLines.SetLines(AddMissingVariables(file.lines, start.Lines()));
    });
}

void TSourceForm::Save3Click() {
    RunHandler(this, [this] {
        QString fileName = Dialogs().SaveFileName(this, SaveDialog2);
        if (!fileName.isEmpty())
            WriteFileBytes(fileName, m_VarsLines.Text());
    });
}

void TSourceForm::New1Click() {
    if (!MayReplaceScript())
        return;
    SourceMemo->clear();
    m_sFileName.clear();
    // Without remembered bytes CheckFileOnDisk has nothing to compare and does nothing.
    m_DiskBytes.reset();
    SourceMemo->document()->setModified(false);
    // Called directly because modificationChanged is emitted only when the flag flips; emptying an
    // unmodified script changes the name alone.
    UpdateTitle();
}

void TSourceForm::Load1Click() {
    RunHandler(this, [this] {
        // Asked before the file dialog. A save chosen here can fail or be cancelled, and then
        // nothing is loaded.
        if (!MayReplaceScript())
            return;
        QString fileName = Dialogs().OpenFileName(this, OpenDialog1);
        if (!fileName.isEmpty())
            LoadScriptFile(fileName);
    });
}

void TSourceForm::OpenFile(const QString& fileName) {
    RunHandler(this, [&] {
        if (MayReplaceScript())
            LoadScriptFile(fileName);
    });
}

// Replaces the script without asking, so callers must have settled unsaved changes. Reading and
// checking come first: if either throws, the editor keeps its text and its file name.
void TSourceForm::LoadScriptFile(const QString& fileName) {
    std::string bytes = ReadFileBytes(fileName);
    // A run ends at the first zero byte, so a file holding one (UTF-16
    // text, say) would run only in part.
    if (bytes.find('\0') != std::string::npos)
        throw PlatformError(
            QStringLiteral("Cannot read file \"%1\". It holds a zero byte: no script text.")
                .arg(fileName)
                .toStdString());
    SourceMemo->setPlainText(EditorTextFromFile(bytes));
    // The absolute path stays right if the working directory changes. It must be set before
    // RememberDisk, which looks up the file by this name.
    m_sFileName = QFileInfo(fileName).absoluteFilePath();
    RememberDisk(bytes);
    SourceMemo->document()->setModified(false);
    UpdateTitle();
}

// Records the state of m_sFileName that the editor's text corresponds to. Size and time let
// CheckFileOnDisk skip most reading; the bytes decide whether the content really differs. Clearing
// m_sOffered lets a later change be asked about anew.
void TSourceForm::RememberDisk(const std::string& bytes) {
    const QFileInfo info(m_sFileName);
    m_DiskBytes = bytes;
    m_iDiskSize = info.size();
    m_DiskTime = info.lastModified();
    m_sOffered.clear();
}

void TSourceForm::CheckFileOnDisk() {
    // Does nothing for an untitled script, for one whose disk state is unknown, or while the
    // session is in use by a run.
    if (m_sFileName.isEmpty() || !m_DiskBytes || !AppRunner().SessionFree())
        return;
    const QFileInfo info(m_sFileName);
    // A missing file raises no question, and neither does one whose size and time are both as
    // remembered; the latter is not even read.
    if (!info.isFile() || (info.size() == m_iDiskSize && info.lastModified() == m_DiskTime))
        return;
    std::string bytes;
    try {
        bytes = ReadFileBytes(m_sFileName);
    } catch (const std::exception&) {
        return; // unreadable for now: the save will tell
    }
    // No question when the file was only rewritten with the same content, or when this very
    // content was already offered.
    if (bytes == *m_DiskBytes || bytes == m_sOffered)
        return;
    // Noted before the question: closing the dialog activates the window again and brings another
    // check, which must not repeat a question answered with No.
    m_sOffered = bytes;
    QString text =
        QStringLiteral("%1 has changed on disk. Reload it?").arg(QFileInfo(m_sFileName).fileName());
    if (SourceMemo->document()->isModified())
        text += QStringLiteral("\nThe changes in the editor would be lost.");
    // Loads directly, without MayReplaceScript, since the question above has already said that the
    // editor's changes would be lost.
    if (Dialogs().AskYesNo(this, QStringLiteral("Tondra"), text))
        RunHandler(this, [&] { LoadScriptFile(m_sFileName); });
}

// Whether `bytes` may be written over the script's own file. There is no question when the file is
// missing, already holds these bytes, or still holds what was last read or written.
bool TSourceForm::MayOverwrite(const std::string& bytes) {
    const QFileInfo info(m_sFileName);
    if (!info.isFile())
        return true;
    std::string disk;
    try {
        disk = ReadFileBytes(m_sFileName);
    } catch (const std::exception&) {
        return true; // the write names the failure
    }
    if (disk == bytes || (m_DiskBytes && disk == *m_DiskBytes))
        return true;
    const QString name = info.fileName();
    // With no remembered bytes, as after some recoveries, it cannot be said that the file changed
    // since it was read, hence the second wording.
    return Dialogs().AskYesNo(
        this, QStringLiteral("Tondra"),
        m_DiskBytes
            ? QStringLiteral("%1 has changed on disk since it was read. Overwrite it?").arg(name)
            : QStringLiteral("%1 on disk is not what the recovered script was made from. "
                             "Overwrite it?")
                  .arg(name));
}

void TSourceForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The event comes both on gaining and on losing activation; only the first calls for a check.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        // After the event, so that a question does not come inside it.
        QTimer::singleShot(0, this, &TSourceForm::CheckFileOnDisk);
}

void TSourceForm::RecoverScript(const TAutosaveEntry& entry) {
    if (!MayReplaceScript())
        return;
    SourceMemo->setPlainText(entry.text);
    m_sFileName = entry.fileName;
    // The file as it is now is what the script was made from, unless it
    // was written after the program kept the script.
    m_DiskBytes.reset();
    const QFileInfo script(entry.fileName);
    const QFileInfo kept(entry.path);
    // A script file of 10:00 with a copy kept at 10:05 is remembered as the script's origin. One
    // written at 10:10 is not, so m_DiskBytes stays empty and a later save asks before replacing
    // different content. An untitled script has no file and stays empty too.
    if (script.isFile() && kept.exists() && script.lastModified() <= kept.lastModified()) {
        try {
            RememberDisk(ReadFileBytes(entry.fileName));
        } catch (const std::exception&) {
            m_DiskBytes.reset();
        }
    }
    // The recovered text is not in the script's file yet; the mark makes closing or loading ask
    // about it.
    SourceMemo->document()->setModified(true);
    UpdateTitle();
    // Keeps a copy at once instead of waiting for the next autosave. The file name must be set by
    // now, as Autosave asks for it.
    Autosave->SaveNow();
}

void TSourceForm::Save2Click() {
    SaveScript();
}

void TSourceForm::SaveAs1Click() {
    SaveScriptAs();
}

// True only when the text has been written. A cancelled dialog, a refused overwrite or a failed
// write gives false, and MayReplaceScript passes that on so that the text is not given up.
bool TSourceForm::SaveScript() {
    return m_sFileName.isEmpty() ? SaveScriptAs() : WriteScript(m_sFileName);
}

bool TSourceForm::SaveScriptAs() {
    const QString fileName = Dialogs().SaveFileName(this, SaveDialog1);
    return !fileName.isEmpty() && WriteScript(fileName);
}

bool TSourceForm::WriteScript(const QString& fileName) {
    const std::string bytes = FileFromEditorText(SourceMemo->toPlainText());
    // Over its own file, a save asks first when another program wrote it.
    const bool own = !m_sFileName.isEmpty() && QFileInfo(fileName).absoluteFilePath() ==
                                                   QFileInfo(m_sFileName).absoluteFilePath();
    if (own && !MayOverwrite(bytes))
        return false;
    try {
        WriteFileBytes(fileName, bytes);
    } catch (...) {
        // Shown here and not passed on, because callers need the false: a save chosen while
        // closing must keep the window open if it fails.
        ShowCurrentException(this);
        return false;
    }
    // Only after the write has succeeded, so a failed Save As leaves the script tied to its
    // earlier file. RememberDisk then takes the new file's size and time.
    m_sFileName = QFileInfo(fileName).absoluteFilePath();
    RememberDisk(bytes);
    SourceMemo->document()->setModified(false);
    UpdateTitle();
    return true;
}

// True when the caller may discard the editor's text: it is unmodified, was saved just now, or the
// user gave it up. `note` is added to the question, as when closing.
bool TSourceForm::MayReplaceScript(const QString& note) {
    if (!SourceMemo->document()->isModified())
        return true;
    switch (
        Dialogs().AskSaveChanges(this, QStringLiteral("Tondra"),
                                 QStringLiteral("Save changes to %1?").arg(ScriptName()) + note)) {
    case TSaveAnswer::saSave:
        return SaveScript();
    case TSaveAnswer::saDiscard:
        return true;
    case TSaveAnswer::saCancel:
        break;
    }
    return false;
}

QString TSourceForm::ScriptName() const {
    return m_sFileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_sFileName).fileName();
}

void TSourceForm::UpdateTitle() {
    const QString modified = SourceMemo->document()->isModified() ? QStringLiteral("*") : QString();
    setWindowTitle(modified + ScriptName() + QStringLiteral(" - Tondra"));
}

void TSourceForm::Clear1Click() {
    OutputMemo->clear();
}

void TSourceForm::Save1Click() {
    RunHandler(this, [this] {
        QString fileName = Dialogs().SaveFileName(this, SaveDialog2);
        if (!fileName.isEmpty())
            WriteFileBytes(fileName, FileFromOutputText(OutputMemo->toPlainText()));
    });
}

void TSourceForm::OutputMemoContextMenu(const QPoint& pos) {
    OutputPopupMenu->popup(OutputMemo->mapToGlobal(pos));
}

void TSourceForm::View1Click() {
    DataPropForm->ShowWindow();
}

void TSourceForm::Options1Click() {
    OptionsForm->show();
    OptionsForm->raise();
    OptionsForm->activateWindow();
}

void TSourceForm::Exit1Click() {
    close();
}

namespace {

// What closing loses besides the script: the signals in memory.
QString SignalsHeldNote() {
    // While a run uses the session its signals must not be read from this thread, so the note is
    // general and names none.
    if (!AppRunner().SessionFree())
        return QStringLiteral("\n\nThe run will be stopped, and the signals in memory lost.");
    const TDataManager::SignalMap& held = AppSession().DataManager.Signals();
    if (held.empty())
        return {};
    if (held.size() == 1)
        return QStringLiteral("\n\nThe signal %1 in memory will be lost.")
            .arg(QString::fromStdString(held.begin()->first));
    // With 8 signals all are named; with 10 the first 8 are named and "..." follows, while the
    // count still says 10.
    constexpr int kNamed = 8;
    QStringList names;
    for (const auto& entry : held) {
        if (names.size() == kNamed) {
            names << QStringLiteral("...");
            break;
        }
        names << QString::fromStdString(entry.first);
    }
    return QStringLiteral("\n\nThe %1 signals in memory (%2) will be lost.")
        .arg(held.size())
        .arg(names.join(QStringLiteral(", ")));
}

} // namespace

// Puts the loss of the signals into the same question as the script's, so that the user is not
// asked twice. An unmodified script still needs a confirmation.
bool TSourceForm::FormCloseQuery() {
    if (SourceMemo->document()->isModified())
        return MayReplaceScript(SignalsHeldNote());
    return Dialogs().AskYesNo(this, QStringLiteral("Tondra"),
                              QStringLiteral("Really exit the program?") + SignalsHeldNote());
}

void TSourceForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The event comes at each show; the placing is done once, so that later ones keep the sizes
    // the user has set.
    if (m_bSplittersPlaced)
        return;
    FitOnScreen(this);
    // The right column starts 239 pixels wide and the output pane 224 high;
    // from then on the splitters are the user's.
    m_bSplittersPlaced = true;
    const int panel = 239;
    const int output = 224;
    // Read only now because the splitters have their real size after the window is shown and
    // fitted. With a width of 516 and a handle of 4, the editor gets 516 - 4 - 239 = 273 pixels.
    Splitter1->setSizes({Splitter1->width() - Splitter1->handleWidth() - panel, panel});
    Splitter2->setSizes({Splitter2->height() - Splitter2->handleWidth() - output, output});
}

void TSourceForm::closeEvent(QCloseEvent* event) {
    // A second pass, after a run was stopped, skips the question: the user has already agreed.
    if (!m_bCloseConfirmed && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (AppRunner().Busy()) {
        // The window closes once the stopped run has ended, without asking
        // again. Waiting here instead could wait for ever on a question
        // that the worker is putting to the user.
        m_bCloseConfirmed = true;
        AppRunner().RequestStop();
        event->ignore();
        return;
    }
    // Reached only when the window really closes. The script is by then saved, unmodified or given
    // up, so no copy should be offered for recovery.
    Autosave->Remove();
    event->accept();
}
