/*
 * A change in the document starts a single-shot timer, whose end calls SaveNow; that writes the
 * entry under a lock taken at the first save and kept in m_iLock. At the next start OfferRecovery
 * asks LeftBehind for entries whose lock is free, puts them to the user and discards those
 * answered with Recover or Discard. The held lock is what tells a live program's entry from an
 * abandoned one, so it is taken before the entry is written and given up after the entry is
 * removed.
 */
#include "ui/script/Autosave.h"

#include "ui/script/TextFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kSuffix = QStringLiteral(".autosave");
const QByteArray kFirstLine = "Tondra autosave\n";

// Swaps the suffix, so that "/s/12-34.autosave" gives "/s/12-34.lock". The argument must end in
// kSuffix, as its length is cut off unchecked.
QString LockOf(const QString& entry) {
    return entry.left(entry.size() - kSuffix.size()) + QStringLiteral(".lock");
}

// Opens and locks `lock`; -1 when another process holds it (or it cannot be
// made).
int TakeLock(const QString& lock) {
    // O_CLOEXEC matters because a flock lasts as long as some copy of the descriptor is open: a
    // child program that inherited it would keep the entry looking alive after this program ended.
    const int fd = open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a held lock fail at once instead of blocking the window thread.
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The entry's file name line and text; false for a file that is no entry.
bool ReadEntry(const QString& path, TAutosaveEntry& entry) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The search starts behind the first line, so the newline found is the one that ends the file
    // name. A file with no newline there gives -1 and is refused below.
    const qsizetype nameEnd = bytes.indexOf('\n', kFirstLine.size());
    if (!bytes.startsWith(kFirstLine) || nameEnd < 0)
        return false;
    entry.path = path;
    entry.fileName =
        QUrl::fromPercentEncoding(bytes.mid(kFirstLine.size(), nameEnd - kFirstLine.size()));
    entry.text = QString::fromUtf8(bytes.mid(nameEnd + 1));
    return true;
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
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME counts as unset, so the folder does not depend on the current
    // directory.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tondra");
}

bool TAutosave::SaveNow() {
    // A direct call also cancels the pending timed save; the next change starts the clock again.
    m_pTimer->stop();
    if (!m_pEditor->document()->isModified())
        return true;
    try {
        // The folder and the lock are made at the first save, or the first one after Remove, so a
        // session without changes leaves no files. Later saves reuse the lock.
        if (m_iLock < 0) {
            const QString folder = Folder();
            if (!QDir().mkpath(folder))
                throw std::runtime_error("Cannot create the folder " + folder.toStdString());
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
            m_iLock = TakeLock(LockOf(m_sPath));
            if (m_iLock < 0)
                throw std::runtime_error("Cannot lock " + LockOf(m_sPath).toStdString());
        }
        // Percent-encoding turns a newline in the file name into "%0A", so the name stays on one
        // line and ReadEntry can find where the text begins.
        const QByteArray bytes = kFirstLine + QUrl::toPercentEncoding(m_FileName()) + '\n' +
                                 m_pEditor->toPlainText().toUtf8();
        WriteFileBytes(m_sPath, bytes.toStdString());
    } catch (const std::exception& e) {
        m_sReason = QString::fromStdString(e.what());
        return false;
    }
    m_sReason.clear();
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
    const QDir folder(Folder());
    std::vector<TAutosaveEntry> entries;
    // QDir::Time alone puts the newest first; Reversed turns that round.
    for (const QFileInfo& info : folder.entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files,
                                                      QDir::Time | QDir::Reversed)) {
        // A lock that can be taken belongs to no running program.
        const int lock = TakeLock(LockOf(info.absoluteFilePath()));
        // This also passes over the program's own entry, since a second open of a lock file
        // conflicts with the first even within one process.
        if (lock < 0)
            continue;
        close(lock);
        TAutosaveEntry entry;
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
    if (count > 1)
        box.setInformativeText(
            QStringLiteral("Unsaved script %1 of %2.").arg(index + 1).arg(count));
    QPushButton* recover = box.addButton(QStringLiteral("&Recover"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QStringLiteral("&Later"), QMessageBox::RejectRole);
    box.setDefaultButton(recover);
    // Escape or closing the box counts as Later, the answer that deletes nothing.
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == recover)
        return TRecoveryAnswer::raRecover;
    return box.clickedButton() == discard ? TRecoveryAnswer::raDiscard : TRecoveryAnswer::raLater;
}
