// Start-up of the desktop program: the command line, the application object,
// the five forms in their order, the script named on the command line, and
// the message loop until the main window closes.
#include "platform/FileWriter.h"
#include "platform/Numbers.h"
#include "platform/ProcessSignals.h"
#include "ui/Program.h"
#include "ui/common/CommandLine.h"
#include "ui/common/ErrorDisplay.h"
#include "ui/common/Forms.h"
#include "ui/script/Autosave.h"
#include "ui/script/SourceForm.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <clocale>
#include <cstdio>

int main(int argc, char* argv[]) {
    // --help and --version need no window system: they are answered before
    // Qt looks for a display.
    const TCommandLine early = ParseCommandLine({argv + 1, argv + argc});
    if (early.action == TCommandLine::acHelp) {
        std::fputs(kCommandLineHelp, stdout);
        return 0;
    }
    if (early.action == TCommandLine::acVersion) {
        std::printf("tondra %s\n", TONDRA_VERSION);
        return 0;
    }
    // Before Qt starts threads: signals then reach a thread that ignores or
    // handles them alike.
    IgnoreWriteSignals();
    RemoveTemporariesOnTermination();
    RecoverInterruptedSaves();
    QApplication application(argc, argv);
    // Qt has taken its own options (-platform, -style, ...) out of argv.
    const TCommandLine line = ParseCommandLine({argv + 1, argv + argc});
    if (line.action == TCommandLine::acUsageError) {
        std::fprintf(stderr, "tondra: %s\n%s", line.error.c_str(), kCommandLineUsage);
        return kExitUsage;
    }
    // Qt switched the C library to the user's locale: "%g" output must keep
    // its ".", while the variables list and the signal window write the
    // user's separator through Numbers.h.
    SetDecimalSeparator(UserLocaleDecimalSeparator());
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Tondra"));

    int result = 1;
    try {
        TForms forms;
        SourceForm->show();
        if (!line.file.empty())
            SourceForm->OpenFile(QFile::decodeName(line.file.c_str()));
        // Once the window is up: the work a program left unsaved.
        QTimer::singleShot(0, SourceForm, [] {
            OfferRecovery(
                [](const TAutosaveEntry& entry, int index, int count) {
                    return AskRecoveryInABox(SourceForm, entry, index, count);
                },
                [](const TAutosaveEntry& entry) { SourceForm->RecoverScript(entry); });
        });
        result = QApplication::exec();
    } catch (...) {
        ShowCurrentException(nullptr);
    }
    return result;
}
