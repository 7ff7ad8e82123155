// The desktop program's command line: the parser's table of cases, the real
// program answering --help, --version and a usage error (the first two with
// no window system at all), and a file named at start-up opening as
// File/Load opens it.
#include "ScriptedDialogs.h"

#include "ui/Program.h"
#include "ui/common/CommandLine.h"
#include "ui/common/Forms.h"
#include "ui/script/ScriptEditor.h"
#include "ui/script/SourceForm.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// What one child process left behind. The initial -1 with empty output stands when the program did
// not start or did not end in time, and RunProgram() stores -2 after a crash, so neither can pass
// for the exit codes the tests expect.
struct TProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the installed program's binary with `args`; `platform` empty means
// no window system at all (no display, no Wayland, the X11 platform).
TProgramRun RunProgram(const QStringList& args, const QString& platform) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables come out of a copy of the environment, so the child cannot reach the desktop
    // the test itself may be running on.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Naming xcb while DISPLAY is gone makes creating a QApplication fail. An exit code of 0 in
    // this setting therefore shows that the answer was given before any window system was asked
    // for.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               platform.isEmpty() ? QStringLiteral("xcb") : platform);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TONDRA_PROGRAM), args);
    TProgramRun run;
    // This is also false when the program could not be started. The second wait after kill() lets
    // the process end before the QProcess object is destroyed.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // exitCode() means nothing after a crash, hence the separate value.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void helpAndVersionNeedNoWindowSystem();
    void unknownOptionIsAUsageError();
    void openFileLoadsOrNamesTheFile();
};

void CommandLineTest::parse_data() {
    QTest::addColumn<QStringList>("args");
    // The action travels as an int, so the enum needs no meta-type declaration; parse() casts the
    // parser's result the same way.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList{} << int(TCommandLine::acOpen) << ""
                             << "";
    QTest::newRow("file") << QStringList{"a.tnd"} << int(TCommandLine::acOpen) << "a.tnd"
                          << "";
    QTest::newRow("help") << QStringList{"--help"} << int(TCommandLine::acHelp) << ""
                          << "";
    QTest::newRow("-h") << QStringList{"-h"} << int(TCommandLine::acHelp) << ""
                        << "";
    QTest::newRow("version") << QStringList{"--version"} << int(TCommandLine::acVersion) << ""
                             << "";
    // --help wins over everything, even after an unknown option and a second file. The file and
    // the error still hold the first of their kind: x, not y, and the complaint about --bogus, not
    // the one about two files.
    QTest::newRow("help wins") << QStringList{"--bogus", "--version", "x", "y", "--help"}
                               << int(TCommandLine::acHelp) << "x"
                               << "unknown option --bogus";
    QTest::newRow("unknown") << QStringList{"a.tnd", "--bogus"} << int(TCommandLine::acUsageError)
                             << "a.tnd"
                             << "unknown option --bogus";
    QTest::newRow("two files") << QStringList{"a.tnd", "b.tnd"} << int(TCommandLine::acUsageError)
                               << "a.tnd"
                               << "only one FILE may be given";
    // Behind a lone -- even a word that looks like an option is a file name.
    QTest::newRow("after --") << QStringList{"--", "--help"} << int(TCommandLine::acOpen)
                              << "--help"
                              << "";
    QTest::newRow("dash alone is a file") << QStringList{"-"} << int(TCommandLine::acOpen) << "-"
                                          << "";
}

void CommandLineTest::parse() {
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QString, file);
    QFETCH(QString, error);
    std::vector<std::string> argv;
    for (const QString& arg : args)
        argv.push_back(arg.toStdString());
    const TCommandLine line = ParseCommandLine(argv);
    QCOMPARE(int(line.action), action);
    QCOMPARE(QString::fromStdString(line.file), file);
    QCOMPARE(QString::fromStdString(line.error), error);
}

// Standard output is compared as a whole and standard error must be empty, so a stray Qt warning
// about the display fails the test as well.
void CommandLineTest::helpAndVersionNeedNoWindowSystem() {
    const TProgramRun help = RunProgram({QStringLiteral("--help")}, QString());
    QCOMPARE(help.exitCode, 0);
    QCOMPARE(help.out, QByteArray(kCommandLineHelp));
    QCOMPARE(help.err, QByteArray());

    const TProgramRun version = RunProgram({QStringLiteral("--version")}, QString());
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QByteArray("tondra " TONDRA_VERSION "\n"));
    QCOMPARE(version.err, QByteArray());
}

void CommandLineTest::unknownOptionIsAUsageError() {
    // Qt's own options are Qt's: -style is taken, --bogus is refused.
    const TProgramRun run =
        RunProgram({QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--bogus")},
                   QStringLiteral("offscreen"));
    QCOMPARE(run.exitCode, kExitUsage);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray("tondra: unknown option --bogus\n") + kCommandLineUsage);
}

void CommandLineTest::openFileLoadsOrNamesTheFile() {
    // Declared before the forms and so destroyed after them: the forms can still ask the scripted
    // dialogs while they are torn down.
    TScriptedDialogs dialogs;
    TForms forms;
    SourceForm->show();
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.tnd"));
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written with CR LF line ends. The editor must show plain line feeds and no empty line for
    // the final line end.
    file.write("a=1\r\n2+3\r\n");
    file.close();
    SourceForm->OpenFile(good);
    QCOMPARE(SourceForm->SourceMemo->toPlainText(), QStringLiteral("a=1\n2+3"));
    QVERIFY(dialogs.errors.isEmpty());

    const QString missing = dir.filePath(QStringLiteral("missing.tnd"));
    SourceForm->OpenFile(missing);
    QCOMPARE(dialogs.errors.size(), 1);
    QVERIFY2(dialogs.errors[0].contains(missing), qPrintable(dialogs.errors[0]));
    // The failed load leaves the text of the good file in the editor, and its single error names
    // the full path.
    QCOMPARE(SourceForm->SourceMemo->toPlainText(), QStringLiteral("a=1\n2+3"));
    QVERIFY(SourceForm->isVisible());
}

QTEST_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
