#pragma once
// The questions the windows put to the user outside their own forms: file
// open and save dialogs and message boxes. The program installs the Qt
// implementation; the window tests install one that answers from a script.
// Window thread only: a background run's questions are carried there first
// (QtUserInterface.h).
#include <QString>

class QWidget;

// What a file dialog shows and requires.
struct TFileDialogSetup {
    QString title;
    QString filter; // Qt form: "Tondra source (*.tnd)", several joined by ";;"
    QString defaultSuffix;
};

// The answers to "save the changes first?".
enum class TSaveAnswer { saSave, saDiscard, saCancel };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // The chosen existing file, or an empty text when the user cancelled.
    virtual QString OpenFileName(QWidget* parent, const TFileDialogSetup& setup) = 0;
    // The chosen file to write (overwriting confirmed), or an empty text.
    virtual QString SaveFileName(QWidget* parent, const TFileDialogSetup& setup) = 0;
    // SaveFileName for several filters, the file type: `selectedFilter`
    // receives the one chosen, and the default suffix follows it. Unless
    // overridden: SaveFileName, and the first filter.
    virtual QString SaveFileAndType(QWidget* parent, const TFileDialogSetup& setup,
                                    QString& selectedFilter) {
        selectedFilter = setup.filter.section(QStringLiteral(";;"), 0, 0);
        return SaveFileName(parent, setup);
    }
    // A message box with one OK button and an information icon.
    virtual void Message(QWidget* parent, const QString& title, const QString& text) = 0;
    // A message box with one OK button and an error icon.
    virtual void Error(QWidget* parent, const QString& title, const QString& text) = 0;
    // A message box with a question icon and the buttons Yes and No, No the
    // default; true on Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
    // A message box with a question icon and the buttons Save, Discard and
    // Cancel; closing it without an answer is Cancel.
    virtual TSaveAnswer AskSaveChanges(QWidget* parent, const QString& title,
                                       const QString& text) = 0;
};

// The dialogs in use; never null.
IDialogs& Dialogs();
// Installs dialogs (null restores the Qt ones). The caller keeps ownership.
void SetDialogs(IDialogs* dialogs);
