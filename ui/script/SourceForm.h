#pragma once
// "Tondra", the main window: the script editor (SourceMemo), the variables
// list (VarsListBox) and the output pane (OutputMemo), with splitters between
// the editor and the right column and between the list and the pane. The
// editor numbers its lines and colours the script; the status bar shows the
// caret's line and column, and after a failed run the failed statement is
// marked until the next edit and the status bar names its place and message
// (after a run of the whole text or of a selection). Running hands the
// editor's text, or its selection, to the script runner; the output pane
// grows at its end, the variables list is the run's variables text, and a
// failed run of the whole text puts the caret at the failing place.
// Closing the window asks first, naming the signals in memory that go with
// it; closing it ends the program.
//
// The editor's script has a current file (none for a new script): the title
// names it ("NAME.tnd - Tondra", "Untitled - Tondra" for a new script) with a leading
// "*" while the editor holds changes not saved. File/Save writes to the
// current file, File/Save As and the Save of a new script ask for a name.
// Replacing the script (New, Load, opening a file) and Exit first offer to
// save unsaved changes.
//
// Runs go to the background (BackgroundRun.h): while one is on, the status
// bar shows its progress with a Stop button, Escape and Ctrl+Break stop it
// too, the editor is read-only and the items that would touch the session
// are disabled. Closing the window during a run asks as ever, then stops the
// run and closes once it has ended. Window thread only.
//
// The editor's text runs as UTF-8 bytes with "\n" line breaks (ScriptText.h);
// the runner's failure offset counts those bytes and is mapped back to the
// editor's characters.
#include "ui/common/Dialogs.h"
#include "ui/script/ListBoxLines.h"

#include <QDateTime>
#include <QMainWindow>

#include <functional>
#include <optional>
#include <set>
#include <string>

class QAction;
class QGroupBox;
class QListWidget;
class QMenu;
class QLabel;
class QPlainTextEdit;
class TScriptEditor;
class QShortcut;
class QSplitter;
class TRunPanel;
class TNameHints;
class TAutosave;
struct TAutosaveEntry;

class TSourceForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TSourceForm(QWidget* parent = nullptr);

    // Starts running `text` in the background with a copy of the variables
    // list. When the run has ended, the copy is written back to the list,
    // what the run printed is appended to the output pane, a platform error
    // or exhausted memory that ended it is shown by the error display, and
    // otherwise `finished` gets the runner's result, when false the byte
    // offset of the failure (or of the statement a stop ended), and what
    // the run printed. Does nothing while a run is on.
    using RunFinished = std::function<void(bool ok, int failOffset, const std::string& output)>;
    void RunSource(std::string text, RunFinished finished);
    // Inserts `text`, a run's output, at the end of the output pane and
    // scrolls to it. A non-empty `heading` is the run's separator line: it
    // goes first when the pane holds an earlier run's output, and is then
    // emptied, so that it comes once per run.
    void AppendOutput(const std::string& text, QString& heading);
    // Loads the script file into the editor as File/Load does; a file that
    // cannot be read is named in an error box and the editor is kept.
    void OpenFile(const QString& fileName);
    // The script's file, empty for a new script.
    const QString& FileName() const { return m_sFileName; }
    // Looks again for the names and calls the editor marks (after the
    // strict switch changed).
    void RefreshHints();
    // Puts a script that a program left unsaved (Autosave.h) into the
    // editor, with its file name, as unsaved changes; asks first when the
    // editor holds changes of its own.
    void RecoverScript(const TAutosaveEntry& entry);
    // When another program changed the script's file since it was read or
    // written here, offers to read it again (once for each new content);
    // the window does this each time it becomes active.
    void CheckFileOnDisk();

    TScriptEditor* SourceMemo;
    // Between the editor and the right column, and between the variables
    // list and the output pane.
    QSplitter* Splitter1;
    QSplitter* Splitter2;
    QWidget* Panel1;
    QGroupBox* VarsGroupBox;
    QListWidget* VarsListBox;
    QGroupBox* GroupBox1;
    QPlainTextEdit* OutputMemo;
    QMenu* OutputPopupMenu;
    TRunPanel* RunPanel;
    // Keeps the unsaved changes in the state folder; removed on a clean save
    // or exit.
    TAutosave* Autosave;
    // "Ln L, Col C" of the editor's caret, at the right of the status bar.
    QLabel* CaretLabel;
    QAction* Clear1;
    QAction* Save1;

    QMenu* File1;
    QAction* New1;
    QAction* Load1;
    QAction* Save2;
    QAction* SaveAs1;
    QAction* Run1;
    QAction* Exit1;
    QMenu* Variables1;
    QAction* Clear2;
    QAction* Load2;
    QAction* Save3;
    QMenu* Signal1;
    QAction* View1;
    QAction* Clear3;
    QAction* Options1;

    const TFileDialogSetup OpenDialog1{QStringLiteral("Open Tondra source"),
                                       QStringLiteral("Tondra source (*.tnd)"),
                                       QStringLiteral("tnd")};
    const TFileDialogSetup SaveDialog1{QStringLiteral("Save Tondra source"),
                                       QStringLiteral("Tondra source (*.tnd)"),
                                       QStringLiteral("tnd")};
    const TFileDialogSetup OpenDialog2{QStringLiteral("Open variables file"),
                                       QStringLiteral("Text files (*.txt)"), QStringLiteral("tnd")};
    const TFileDialogSetup SaveDialog2{QStringLiteral("Save variables"),
                                       QStringLiteral("Text file (*.txt)"), QStringLiteral("txt")};

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void New1Click();
    void Load1Click();
    void Save2Click();
    void SaveAs1Click();
    void Run1Click();
    void Exit1Click();
    void Clear2Click();
    void Load2Click();
    void Save3Click();
    void View1Click();
    void Options1Click();
    void Clear1Click();
    void Save1Click();
    void VarsListBoxDblClick();
    void OutputMemoContextMenu(const QPoint& pos);

private:
    void CreateComponents();
    void CreateMenus();
    // Disables or enables what would touch the session during a run.
    void SetRunning(bool running);
    bool FormCloseQuery();
    void LoadScriptFile(const QString& fileName);
    // Save, Save As and the writing itself; each is true when the script was
    // written, and a failure to write is shown in the error box.
    bool SaveScript();
    bool SaveScriptAs();
    bool WriteScript(const QString& fileName);
    // True when the script may be replaced: nothing is unsaved, or the user
    // saved it or chose to discard the changes. `note` follows the question.
    bool MayReplaceScript(const QString& note = {});
    // The script's file name without its folder, "Untitled" for a new one.
    QString ScriptName() const;
    void UpdateTitle();
    void UpdateCaretLabel();
    // After a failed run of `script`, which starts at editor position
    // `start`: the mark at the failed statement, "Line L, column C: MESSAGE"
    // in the status bar, and with `moveCaret` (a run of the whole text) the
    // caret at the failing place. A run of a selection keeps the selection.
    void ShowFailure(const std::string& script, int start, int failOffset,
                     const std::string& output, bool moveCaret);

    // The names the variables list holds.
    std::set<std::string> ListNames() const;

    // Whether the file holds `bytes` still: false when another program
    // wrote it since, or when what it held is not known (a recovered
    // script). Saving over a file that changed asks first.
    bool MayOverwrite(const std::string& bytes);
    // What the script's file held when it was last read or written here;
    // unknown for a recovered script whose file was written after the
    // program kept it. The size and time of that content,
    // so that an unchanged file is not read again.
    void RememberDisk(const std::string& bytes);

    QString m_sFileName;
    std::optional<std::string> m_DiskBytes;
    qint64 m_iDiskSize = -1;
    QDateTime m_DiskTime;
    // The changed content last offered for reloading, not offered again.
    std::string m_sOffered;
    // Set when the user agreed to close during a run.
    bool m_bCloseConfirmed = false;
    // The runs started so far, which their separator lines count.
    int m_iRuns = 0;
    bool m_bSplittersPlaced = false;
    QShortcut* m_pStopKey;
    QShortcut* m_pBreakKey;

    TListBoxLines m_VarsLines;
    // The names of the list that only a read put there (a run read them
    // before anything gave them a value, and adds them with 0). Under
    // strict names they keep their underline.
    std::set<std::string> m_ReadCreated;
    TNameHints* m_pNameHints;
};
