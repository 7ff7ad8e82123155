#pragma once
// The editor's unsaved work, kept in the user's state folder
// ($XDG_STATE_HOME/tondra, by default ~/.local/state/tondra) so that a
// crash, a kill or a power cut loses at most a few seconds of typing.
//
// A running program holds one entry: its id's ".autosave" file (the
// editor's text and its file name, written through the core's FileWriter
// a few seconds after a change, again after the next change) beside its
// ".lock" file, which it keeps locked (flock) while it runs. A clean save
// or a clean exit removes both; an entry whose lock no process holds is
// the work of a program that did not end cleanly, which the next start
// offers to recover (Recover / Discard / Later).
//
// The folder holds private state and is trusted only as such: it is made
// 0700, and used only while it is a real folder (no link) of this user
// that no one else may write; otherwise autosave is off, said once. Entries
// are private files of the file writer (0600, never through a link); the
// lock is opened without following links; at start only regular files of
// this user are read, each up to kMaxEntryBytes, and the hidden temporaries
// of programs that died during an autosave are removed. A failed autosave
// (a full disk, say) is said and marked in the lock, so that a later
// recovery tells that the entry is older than the work it stood for.
//
// Window thread only.
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QPlainTextEdit;
class QTimer;

// One unsaved script that a program left behind.
struct TAutosaveEntry {
    QString path;     // the ".autosave" file
    QString fileName; // the script's file; empty for a new script
    QString text;
    bool stale = false; // a later autosave failed: older than the work lost
    QDateTime savedAt;  // when the entry was written
};

class TAutosave : public QObject {
    Q_OBJECT
public:
    // Watches `editor`; `fileName` gives the script's current file.
    TAutosave(QPlainTextEdit* editor, std::function<QString()> fileName, QObject* parent);
    ~TAutosave() override;
    TAutosave(const TAutosave&) = delete;
    TAutosave& operator=(const TAutosave&) = delete;

    // Writes the entry now when the editor holds unsaved changes. False,
    // with Reason(), when it could not be written.
    bool SaveNow();
    // Removes this program's entry: after a clean save or exit.
    void Remove();
    // This program's entry file.
    const QString& Path() const { return m_sPath; }
    const QString& Reason() const { return m_sReason; }
    // False after a failed autosave, until one succeeds; also while the
    // folder is refused and autosave is off.
    bool IsWorking() const { return m_sReason.isEmpty(); }

    // The folder of the entries.
    static QString Folder();
    // Entries of programs that ended without removing them, oldest first.
    static std::vector<TAutosaveEntry> LeftBehind();
    // Removes an entry that LeftBehind gave.
    static void Discard(const TAutosaveEntry& entry);

    // Seconds from a change to its save.
    static constexpr int kDelaySeconds = 3;
    // The largest entry read at start.
    static constexpr qint64 kMaxEntryBytes = qint64{256} << 20;

signals:
    // After an autosave that failed (`mark` "Autosave failed", or "Autosave
    // off" when the folder was refused), and after the first that succeeded
    // after one (both empty then).
    void StateChanged(const QString& mark, const QString& reason);

private:
    QPlainTextEdit* m_pEditor;
    std::function<QString()> m_FileName;
    QTimer* m_pTimer;
    QString m_sPath;
    static QString Refusal(bool create);
    bool Prepare();
    void SetReason(const QString& mark, const QString& reason);

    QString m_sReason;
    int m_iLock = -1;
    bool m_bOff = false; // the folder was refused
};

// What the user does with one entry left behind.
enum class TRecoveryAnswer { raRecover, raDiscard, raLater };
using AskRecovery =
    std::function<TRecoveryAnswer(const TAutosaveEntry& entry, int index, int count)>;

// Puts every entry left behind to `ask`, one at a time: Discard removes it,
// Later keeps it for the next start, Recover hands it to `recover` (the
// editor takes the text and the file name, as unsaved changes) and removes
// it; the entries after a recovered one are kept for later, since the
// editor holds one script.
void OfferRecovery(const AskRecovery& ask,
                   const std::function<void(const TAutosaveEntry&)>& recover);
// The question in a message box with the buttons Recover, Discard and Later.
TRecoveryAnswer AskRecoveryInABox(QWidget* parent, const TAutosaveEntry& entry, int index,
                                  int count);
