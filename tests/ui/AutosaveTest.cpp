// The editor's autosave on the offscreen platform: typing writes the entry
// (text and file name) a few seconds later, a clean save or exit removes
// it, and what a program left behind (its window gone without a clean exit)
// is offered by the next start: Recover puts the text and the file name
// back as unsaved changes, Discard removes the entry, Later keeps it, and
// the entry of a program still running is not offered. The folder is
// trusted only as a private one: another user's folder, a link and planted
// entries (a link to /dev/zero, a huge file, a file of another user) are
// neither written nor read, and a failed autosave is shown until one
// succeeds and said when its older entry is offered.
#include "WindowFixture.h"

#include "ui/Program.h"
#include "ui/common/Forms.h"
#include "ui/script/Autosave.h"
#include "ui/script/ScriptEditor.h"
#include "ui/script/SourceForm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

class AutosaveTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typingWritesTheEntryAndACleanSaveRemovesIt();
    void aCleanExitRemovesTheEntry();
    void whatAProgramLeftIsRecoveredDiscardedOrKept();
    void theEntryOfARunningProgramIsNotOffered();
    void aFolderThatIsNotPrivateTurnsAutosaveOff();
    void anotherUsersFolderIsNeitherWrittenNorRead();
    void plantedEntriesAreNotReadAndDeadTemporariesGo();
    void aFailedAutosaveIsShownUntilOneSucceeds();

private:
    // Types into a fresh main window (with `file` as its script, when
    // given) and waits for the autosave; the window then goes as a killed
    // program's would, leaving its entry.
    QString LeaveUnsavedWork(const QString& typed, const QString& file = {});
    QString Entries() const;
    // The windows of a new start, the old ones gone first.
    void Restart() {
        m_pForms.reset();
        m_pForms = std::make_unique<TForms>();
    }

    // Runs `command` with sh as the second user (root and setpriv only).
    static bool AsAnotherUser(const QString& command) {
        return QProcess::execute(QStringLiteral("setpriv"),
                                 {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), QStringLiteral("sh"),
                                  QStringLiteral("-c"), command}) == 0;
    }
    static bool CanActAsAnotherUser() {
        return geteuid() == 0 &&
               !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
    }
    QLabel* Mark() const { return SourceForm->findChild<QLabel*>(QStringLiteral("AutosaveMark")); }

    std::unique_ptr<QTemporaryDir> m_pState;
};

void AutosaveTest::init() {
    m_pState = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", m_pState->path().toUtf8());
    TWindowFixture::init();
}

void AutosaveTest::cleanup() {
    TWindowFixture::cleanup();
    m_pState.reset();
}

QString AutosaveTest::Entries() const {
    return QDir(TAutosave::Folder())
        .entryList({QStringLiteral("*.autosave")})
        .join(QLatin1Char(' '));
}

QString AutosaveTest::LeaveUnsavedWork(const QString& typed, const QString& file) {
    Restart();
    if (!file.isEmpty())
        SourceForm->OpenFile(file);
    SourceForm->show();
    QTest::keyClicks(SourceForm->SourceMemo, typed);
    QString path = SourceForm->Autosave->Path();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000); }();
    m_pForms.reset();
    return path;
}

void AutosaveTest::typingWritesTheEntryAndACleanSaveRemovesIt() {
    SourceForm->show();
    QTest::keyClicks(SourceForm->SourceMemo, QStringLiteral("x=1"));
    const QString path = SourceForm->Autosave->Path();
    QVERIFY(!QFile::exists(path));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
    QCOMPARE(QFileInfo(path).absolutePath(), m_pState->path() + QStringLiteral("/tondra"));
    QFile entry(path);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QCOMPARE(entry.readAll(), QByteArray("Tondra autosave\n\nx=1"));

    const QString script = m_pState->filePath(QStringLiteral("saved.tnd"));
    m_pDialogs->saveAnswers.enqueue(script);
    QTest::keyClick(SourceForm->SourceMemo, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFile::exists(script));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(Entries(), QString());
}

void AutosaveTest::aCleanExitRemovesTheEntry() {
    SourceForm->show();
    QTest::keyClicks(SourceForm->SourceMemo, QStringLiteral("y=2"));
    QVERIFY(SourceForm->Autosave->SaveNow());
    QVERIFY(QFile::exists(SourceForm->Autosave->Path()));
    m_pDialogs->saveChangesAnswers.enqueue(TSaveAnswer::saDiscard);
    QVERIFY(SourceForm->close());
    QCOMPARE(Entries(), QString());
}

void AutosaveTest::whatAProgramLeftIsRecoveredDiscardedOrKept() {
    const QString script = m_pState->filePath(QStringLiteral("tone.tnd"));
    {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a=1\n");
    }
    const QString first = LeaveUnsavedWork(QStringLiteral("b=2;"), script);
    QTest::qWait(5); // entries are offered oldest first
    const QString second = LeaveUnsavedWork(QStringLiteral("c=3"));
    const QString third = LeaveUnsavedWork(QStringLiteral("d=4"));

    // Later for the first, Discard for the second, Recover for the third.
    Restart();
    QStringList asked;
    const TRecoveryAnswer answers[] = {TRecoveryAnswer::raLater, TRecoveryAnswer::raDiscard,
                                       TRecoveryAnswer::raRecover};
    OfferRecovery(
        [&](const TAutosaveEntry& entry, int index, int count) {
            asked << QStringLiteral("%1/%2 %3 %4")
                         .arg(index + 1)
                         .arg(count)
                         .arg(QFileInfo(entry.fileName).fileName(), entry.text);
            return answers[index];
        },
        [](const TAutosaveEntry& entry) { SourceForm->RecoverScript(entry); });
    QCOMPARE(asked, (QStringList{QStringLiteral("1/3 tone.tnd b=2;a=1"), QStringLiteral("2/3  c=3"),
                                 QStringLiteral("3/3  d=4")}));
    QCOMPARE(SourceForm->SourceMemo->toPlainText(), QStringLiteral("d=4"));
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("*Untitled - Tondra"));
    QVERIFY(QFile::exists(first));
    QVERIFY(!QFile::exists(second));
    QVERIFY(!QFile::exists(third));
    QVERIFY(QFile::exists(SourceForm->Autosave->Path()));

    // The next start offers the one kept: its file name comes back too.
    Restart();
    OfferRecovery([](const TAutosaveEntry&, int, int) { return TRecoveryAnswer::raRecover; },
                  [](const TAutosaveEntry& entry) { SourceForm->RecoverScript(entry); });
    QCOMPARE(SourceForm->SourceMemo->toPlainText(), QStringLiteral("b=2;a=1"));
    QCOMPARE(SourceForm->FileName(), script);
    QCOMPARE(SourceForm->windowTitle(), QStringLiteral("*tone.tnd - Tondra"));
    QVERIFY(!QFile::exists(first));
}

void AutosaveTest::theEntryOfARunningProgramIsNotOffered() {
    SourceForm->show();
    QTest::keyClicks(SourceForm->SourceMemo, QStringLiteral("z=5"));
    QVERIFY(SourceForm->Autosave->SaveNow());
    int asked = 0;
    OfferRecovery(
        [&](const TAutosaveEntry&, int, int) {
            ++asked;
            return TRecoveryAnswer::raDiscard;
        },
        [](const TAutosaveEntry&) {});
    QCOMPARE(asked, 0);
    QVERIFY(QFile::exists(SourceForm->Autosave->Path()));
}

// Our own folder that is a link, or that others may write: autosave is off,
// said once in the status bar and marked, and nothing is written.
void AutosaveTest::aFolderThatIsNotPrivateTurnsAutosaveOff() {
    const QString folder = TAutosave::Folder();
    const QString real = m_pState->filePath(QStringLiteral("real"));
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;
    };
    const Case cases[] = {
        {"link", [&] { QVERIFY(QDir().mkdir(real) && QFile::link(real, folder)); },
         "is not a folder but a link or a file"},
        {"open to all",
         [&] {
             QVERIFY(QDir().mkdir(folder));
             QVERIFY(chmod(QFile::encodeName(folder).constData(), 0777) == 0);
         },
         "may be written by other users"},
    };
    for (const Case& c : cases) {
        Restart();
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QDir(real).removeRecursively();
        c.make();
        SourceForm->show();
        QTest::keyClicks(SourceForm->SourceMemo, QStringLiteral("x=1"));
        QVERIFY2(!SourceForm->Autosave->SaveNow(), c.name);
        const QString reason =
            QStringLiteral("Autosave is off: the folder %1 %2").arg(folder, QLatin1String(c.why));
        QCOMPARE(SourceForm->Autosave->Reason(), reason);
        QCOMPARE(SourceForm->statusBar()->currentMessage(), reason);
        QVERIFY(Mark()->isVisible());
        QCOMPARE(Mark()->text(), QStringLiteral("Autosave off"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        // Said once: later saves fail quietly.
        SourceForm->statusBar()->clearMessage();
        QVERIFY(!SourceForm->Autosave->SaveNow());
        QCOMPARE(SourceForm->statusBar()->currentMessage(), QString());
    }
}

// Another user made the folder first and planted links at the names a
// program would take, and an entry that is a link to /dev/zero: nothing is
// written through the links and nothing is read.
void AutosaveTest::anotherUsersFolderIsNeitherWrittenNorRead() {
    if (!CanActAsAnotherUser())
        QSKIP("needs root and setpriv to act as another user");
    QVERIFY(chmod(QFile::encodeName(m_pState->path()).constData(), 01777) == 0);
    const QString notes = m_pState->filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("my notes");
    }
    chmod(QFile::encodeName(notes).constData(), 0600);
    Restart();
    const QString entry = SourceForm->Autosave->Path();
    const QString lock = entry.left(entry.size() - 9) + QStringLiteral(".lock");
    const QString folder = TAutosave::Folder();
    QVERIFY(AsAnotherUser(QStringLiteral("mkdir -m 0700 '%1' && ln -s '%2' '%3' && ln -s '%2' "
                                         "'%4' && ln -s /dev/zero '%1/1-1.autosave'")
                              .arg(folder, notes, entry, lock)));
    SourceForm->show();
    QTest::keyClicks(SourceForm->SourceMemo, QStringLiteral("x=1"));
    QVERIFY(!SourceForm->Autosave->SaveNow());
    QCOMPARE(SourceForm->Autosave->Reason(),
             QStringLiteral("Autosave is off: the folder %1 belongs to another user").arg(folder));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(TAutosave::LeftBehind().empty());
    QVERIFY(clock.elapsed() < 5000);
    QFile file(notes);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("my notes"));
}

// In our own folder: an entry that is a link to /dev/zero, one larger than
// the limit (sparse, so the test stays small), one of another user, and an
// entry whose lock is a link are not offered, and not read whole; a real
// entry is. The hidden temporary of a program killed during its autosave
// goes, and so does the lock of one killed before its first; those of a
// running program stay.
void AutosaveTest::plantedEntriesAreNotReadAndDeadTemporariesGo() {
    const QString kept = LeaveUnsavedWork(QStringLiteral("k=1"));
    const QString folder = TAutosave::Folder();
    auto at = [&](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), at("1-1.autosave")));
    {
        QFile huge(at("1-2.autosave"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        huge.write("Tondra autosave\n\n");
        QVERIFY(huge.resize(TAutosave::kMaxEntryBytes + 1));
    }
    QVERIFY(QFile::copy(kept, at("1-3.autosave")));
    if (geteuid() == 0)
        QVERIFY(chown(QFile::encodeName(at("1-3.autosave")).constData(), 65534, 65534) == 0);
    else
        QFile::remove(at("1-3.autosave"));
    QVERIFY(QFile::copy(kept, at("1-4.autosave")));
    QVERIFY(QFile::link(m_pState->filePath(QStringLiteral("elsewhere")), at("1-4.lock")));
    QVERIFY(QFile::copy(kept, at(".1-5.autosave.AbCdEf")));
    {
        QFile lock(at("1-6.lock")); // killed before its first autosave
        QVERIFY(lock.open(QIODevice::WriteOnly));
    }

    Restart();
    SourceForm->show();
    QTest::keyClicks(SourceForm->SourceMemo, QStringLiteral("r=1"));
    QVERIFY(SourceForm->Autosave->SaveNow());
    const QString running = QFileInfo(SourceForm->Autosave->Path()).fileName();
    QVERIFY(QFile::copy(kept, folder + QStringLiteral("/.") + running + QStringLiteral(".XyZ123")));

    QElapsedTimer clock;
    clock.start();
    const std::vector<TAutosaveEntry> entries = TAutosave::LeftBehind();
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries[0].path, kept);
    QCOMPARE(entries[0].text, QStringLiteral("k=1"));
    QVERIFY(!entries[0].stale);
    QVERIFY(!QFile::exists(at(".1-5.autosave.AbCdEf")));
    QVERIFY(!QFile::exists(at("1-5.lock")));
    QVERIFY(!QFile::exists(at("1-6.lock")));
    QVERIFY(QFile::exists(folder + QStringLiteral("/.") + running + QStringLiteral(".XyZ123")));
    QVERIFY(!QFile::exists(m_pState->filePath(QStringLiteral("elsewhere"))));
}

// An autosave that cannot replace its entry (here a second hard link to it
// makes it no private file) says so and stays marked until one succeeds; a
// program that ends while the mark is up leaves an entry that the next
// start offers as older than the work lost.
void AutosaveTest::aFailedAutosaveIsShownUntilOneSucceeds() {
    SourceForm->show();
    QTest::keyClicks(SourceForm->SourceMemo, QStringLiteral("a=1"));
    QVERIFY(SourceForm->Autosave->SaveNow());
    QVERIFY(!Mark()->isVisible());
    const QString entry = SourceForm->Autosave->Path();
    const QString second = m_pState->filePath(QStringLiteral("second-link"));
    QVERIFY(link(QFile::encodeName(entry).constData(), QFile::encodeName(second).constData()) == 0);

    QTest::keyClicks(SourceForm->SourceMemo, QStringLiteral(";b=2"));
    QVERIFY(!SourceForm->Autosave->SaveNow());
    QVERIFY(Mark()->isVisible());
    QCOMPARE(Mark()->text(), QStringLiteral("Autosave failed"));
    QVERIFY(SourceForm->statusBar()->currentMessage().startsWith(
        QStringLiteral("Autosave failed: cannot write ") + entry));
    QCOMPARE(Mark()->toolTip(), SourceForm->Autosave->Reason());
    QTest::keyClicks(SourceForm->SourceMemo, QStringLiteral(";c=3"));
    QVERIFY(!SourceForm->Autosave->SaveNow());
    QVERIFY(Mark()->isVisible());

    QVERIFY(QFile::remove(second));
    QVERIFY(SourceForm->Autosave->SaveNow());
    QVERIFY(!Mark()->isVisible());

    QVERIFY(link(QFile::encodeName(entry).constData(), QFile::encodeName(second).constData()) == 0);
    QTest::keyClicks(SourceForm->SourceMemo, QStringLiteral(";d=4"));
    QVERIFY(!SourceForm->Autosave->SaveNow());
    m_pForms.reset();
    QVERIFY(QFile::remove(second));
    const std::vector<TAutosaveEntry> entries = TAutosave::LeftBehind();
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries[0].text, QStringLiteral("a=1;b=2;c=3"));
    QVERIFY(entries[0].stale);
}

QTEST_MAIN(AutosaveTest)
#include "AutosaveTest.moc"
