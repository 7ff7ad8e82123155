// The editor's autosave on the offscreen platform: typing writes the entry
// (text and file name) a few seconds later, a clean save or exit removes
// it, and what a program left behind (its window gone without a clean exit)
// is offered by the next start: Recover puts the text and the file name
// back as unsaved changes, Discard removes the entry, Later keeps it, and
// the entry of a program still running is not offered.
#include "WindowFixture.h"

#include "ui/Program.h"
#include "ui/common/Forms.h"
#include "ui/script/Autosave.h"
#include "ui/script/ScriptEditor.h"
#include "ui/script/SourceForm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class AutosaveTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typingWritesTheEntryAndACleanSaveRemovesIt();
    void aCleanExitRemovesTheEntry();
    void whatAProgramLeftIsRecoveredDiscardedOrKept();
    void theEntryOfARunningProgramIsNotOffered();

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

QTEST_MAIN(AutosaveTest)
#include "AutosaveTest.moc"
