#include "ui/script/Autosave.h"

#include "platform/FileWriter.h"
#include "platform/PrivateFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSuffix = QStringLiteral(".autosave");
const QByteArray kFirstLine = "Tondra autosave\n";

// Swaps the suffix, so that "/s/12-34.autosave" gives "/s/12-34.lock". The argument must end in
// kSuffix, as its length is cut off unchecked.
QString LockOf(const QString& entry) {
    return entry.left(entry.size() - kSuffix.size()) + QStringLiteral(".lock");
}

// A descriptor of `path` (no link followed, no wait) when it is a regular
// file of ours with one link; -1 otherwise.
int OpenOwnFile(const QString& path, int flags) {
    const int fd = open(QFile::encodeName(path).constData(),
                        flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat st = {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
                    st.st_nlink != 1)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Opens and locks `lock`; -1 when another process holds it (or it cannot be
// made, or is no file of ours).
int TakeLock(const QString& lock) {
    const int fd = OpenOwnFile(lock, O_RDWR | O_CREAT);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The lock's first byte says whether the last autosave failed. Written
// when the lock is made, so that marking a failure later takes no new room
// on a full disk.
void MarkStale(int lock, bool stale) {
    (void)!pwrite(lock, stale ? "1" : "0", 1, 0);
}

bool IsStale(int lock) {
    char mark = 0;
    return pread(lock, &mark, 1, 0) == 1 && mark == '1';
}

// The entry's file name line and text; false for a file that is no entry,
// no regular file of ours or larger than the limit (never read then).
bool ReadEntry(const QString& path, TAutosaveEntry& entry) {
    const int fd = OpenOwnFile(path, O_RDONLY);
    struct stat st = {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size > TAutosave::kMaxEntryBytes) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    close(fd);
    bytes.truncate(got);
    const qsizetype nameEnd = bytes.indexOf('\n', kFirstLine.size());
    if (!bytes.startsWith(kFirstLine) || nameEnd < 0)
        return false;
    entry.path = path;
    entry.fileName =
        QUrl::fromPercentEncoding(bytes.mid(kFirstLine.size(), nameEnd - kFirstLine.size()));
    entry.text = QString::fromUtf8(bytes.mid(nameEnd + 1));
    entry.savedAt = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
    return true;
}

// The hidden temporaries (".ID.autosave.XXXXXX") of autosaves that a killed
// program left, and locks without an entry (a program killed before its
// first autosave): those whose lock no process holds go, with the lock when
// no entry is left beside it.
void RemoveDeadTemporaries(const QDir& folder) {
    for (const QString& name : folder.entryList({QStringLiteral("*.lock")}, QDir::Files)) {
        const QString lock = folder.filePath(name);
        const QString entry = lock.left(lock.size() - 5) + kSuffix;
        if (QFile::exists(entry))
            continue;
        const int fd = TakeLock(lock);
        if (fd < 0)
            continue;
        QFile::remove(lock);
        close(fd);
    }
    const QStringList names =
        folder.entryList({QStringLiteral(".*") + kSuffix + QStringLiteral(".??????")},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString entry = folder.filePath(name.mid(1, name.size() - 8));
        const int lock = TakeLock(LockOf(entry));
        if (lock < 0)
            continue;
        const int temp = OpenOwnFile(folder.filePath(name), O_RDONLY);
        if (temp >= 0) {
            close(temp);
            QFile::remove(folder.filePath(name));
        }
        if (!QFile::exists(entry))
            QFile::remove(LockOf(entry));
        close(lock);
    }
}

} // namespace

TAutosave::TAutosave(QPlainTextEdit* editor, std::function<QString()> fileName, QObject* parent)
    : QObject(parent), m_pEditor(editor), m_FileName(std::move(fileName)),
      m_pTimer(new QTimer(this)) {
    // The process number alone can come round again, and an entry left by an earlier process must
    // not be overwritten; the start time in milliseconds keeps the two names apart.
    const QString id = QStringLiteral("%1-%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QDateTime::currentMSecsSinceEpoch());
    m_sPath = Folder() + QLatin1Char('/') + id + kSuffix;
    m_pTimer->setSingleShot(true);
    m_pTimer->setInterval(kDelaySeconds * 1000);
    connect(m_pTimer, &QTimer::timeout, this, [this] { SaveNow(); });
    // The first change starts the clock and later ones do not restart it, so
    // that steady typing is saved every few seconds too.
    connect(editor->document(), &QTextDocument::contentsChanged, this, [this] {
        // The modified flag is checked because the contents also change when a script is loaded or
        // the document is otherwise brought to a saved state.
        if (m_pEditor->document()->isModified() && !m_pTimer->isActive())
            m_pTimer->start();
    });
}

TAutosave::~TAutosave() {
    // Closing gives up the lock but leaves the files. An entry that Remove did not clear is
    // therefore offered at a later start.
    if (m_iLock >= 0)
        close(m_iLock);
}

QString TAutosave::Folder() {
    const std::string folder = StateFolder();
    return folder.empty() ? QDir::homePath() + QStringLiteral("/.local/state/tondra")
                          : QFile::decodeName(folder.c_str());
}

// Why the folder may not hold the entries, or empty when it may.
QString TAutosave::Refusal(bool create) {
    return QString::fromLocal8Bit(
        PrivateFolderRefusal(QFile::encodeName(Folder()).toStdString(), create));
}

void TAutosave::SetReason(const QString& mark, const QString& reason) {
    if (reason == m_sReason)
        return;
    m_sReason = reason;
    emit StateChanged(mark, reason);
}

// The folder checked and the lock taken, once; a refused folder turns
// autosave off for the rest of the run.
bool TAutosave::Prepare() {
    if (m_iLock >= 0)
        return true;
    const QString folder = Folder();
    const QString refusal = Refusal(true);
    if (!refusal.isEmpty()) {
        m_bOff = true;
        SetReason(QStringLiteral("Autosave off"),
                  QStringLiteral("Autosave is off: the folder %1 %2").arg(folder, refusal));
        return false;
    }
    m_iLock = TakeLock(LockOf(m_sPath));
    if (m_iLock < 0) {
        SetReason(QStringLiteral("Autosave failed"),
                  QStringLiteral("Autosave failed: cannot lock %1").arg(LockOf(m_sPath)));
        return false;
    }
    MarkStale(m_iLock, false);
    return true;
}

bool TAutosave::SaveNow() {
    m_pTimer->stop();
    if (!m_pEditor->document()->isModified())
        return true;
    if (m_bOff || !Prepare())
        return false;
    const QByteArray bytes = kFirstLine + QUrl::toPercentEncoding(m_FileName()) + '\n' +
                             m_pEditor->toPlainText().toUtf8();
    FileWriter out(QFile::encodeName(m_sPath).toStdString(), nullptr, WriteTarget::Private);
    if (!out.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) || !out.Commit()) {
        // What the entry holds is older than the editor now: said so if it
        // is ever recovered.
        MarkStale(m_iLock, true);
        SetReason(QStringLiteral("Autosave failed"),
                  QStringLiteral("Autosave failed: cannot write %1: %2")
                      .arg(m_sPath, QString::fromLocal8Bit(out.Reason())));
        return false;
    }
    MarkStale(m_iLock, false);
    SetReason({}, {});
    return true;
}

void TAutosave::Remove() {
    m_pTimer->stop();
    // Without the lock SaveNow has written nothing that is still to be removed.
    if (m_iLock < 0)
        return;
    // The entry goes while the lock is still held, so another program that is starting cannot take
    // it for abandoned work. Setting m_iLock to -1 afterwards lets a later SaveNow begin afresh
    // under the same path.
    QFile::remove(m_sPath);
    QFile::remove(LockOf(m_sPath));
    close(m_iLock);
    m_iLock = -1;
}

std::vector<TAutosaveEntry> TAutosave::LeftBehind() {
    std::vector<TAutosaveEntry> entries;
    // Nothing is read from a folder that another user could have filled.
    if (!QFileInfo::exists(Folder()) || !Refusal(false).isEmpty())
        return entries;
    const QDir folder(Folder());
    RemoveDeadTemporaries(folder);
    for (const QFileInfo& info : folder.entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files,
                                                      QDir::Time | QDir::Reversed)) {
        // A lock that can be taken belongs to no running program.
        const int lock = TakeLock(LockOf(info.absoluteFilePath()));
        if (lock < 0)
            continue;
        TAutosaveEntry entry;
        entry.stale = IsStale(lock);
        close(lock);
        if (ReadEntry(info.absoluteFilePath(), entry))
            entries.push_back(entry);
    }
    return entries;
}

void TAutosave::Discard(const TAutosaveEntry& entry) {
    QFile::remove(entry.path);
    QFile::remove(LockOf(entry.path));
}

void OfferRecovery(const AskRecovery& ask,
                   const std::function<void(const TAutosaveEntry&)>& recover) {
    // The list is read once, so index and count stay steady while Discard removes files during the
    // loop.
    const std::vector<TAutosaveEntry> entries = TAutosave::LeftBehind();
    const int count = static_cast<int>(entries.size());
    for (int i = 0; i < count; ++i) {
        const TAutosaveEntry& entry = entries[static_cast<std::size_t>(i)];
        switch (ask(entry, i, count)) {
        case TRecoveryAnswer::raRecover:
            recover(entry);
            // The entry is deleted only after recover has returned; if that throws, the work is
            // still on disk.
            TAutosave::Discard(entry);
            return;
        case TRecoveryAnswer::raDiscard:
            TAutosave::Discard(entry);
            break;
        case TRecoveryAnswer::raLater:
            break;
        }
    }
}

TRecoveryAnswer AskRecoveryInABox(QWidget* parent, const TAutosaveEntry& entry, int index,
                                  int count) {
    const QString name = entry.fileName.isEmpty() ? QStringLiteral("a new script") : entry.fileName;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tondra"),
                    QStringLiteral("Tondra did not end cleanly, and the changes to %1 were not "
                                   "saved. Recover them?")
                        .arg(name),
                    QMessageBox::NoButton, parent);
    QStringList details;
    if (entry.stale)
        details << QStringLiteral("A later autosave failed: this is the text of %1, without the "
                                  "changes made after it.")
                       .arg(QLocale().toString(entry.savedAt, QLocale::ShortFormat));
    if (count > 1)
        details << QStringLiteral("Unsaved script %1 of %2.").arg(index + 1).arg(count);
    box.setInformativeText(details.join(QLatin1Char(' ')));
    QPushButton* recover = box.addButton(QStringLiteral("&Recover"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QStringLiteral("&Later"), QMessageBox::RejectRole);
    box.setDefaultButton(recover);
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == recover)
        return TRecoveryAnswer::raRecover;
    return box.clickedButton() == discard ? TRecoveryAnswer::raDiscard : TRecoveryAnswer::raLater;
}
