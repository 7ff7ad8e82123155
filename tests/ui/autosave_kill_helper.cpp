// The autosave as a program of its own, for autosave_kill_trials.py:
//   autosave_kill_helper write   autosaves versions 1, 2, 3, ... of a text of
//                                a few megabytes, one after the other, until
//                                it is killed
//   autosave_kill_helper start   the next start: prints the version of each
//                                entry left behind ("torn" for an entry that
//                                is none of them), then discards them
// The state folder is $XDG_STATE_HOME/tondra, as in the program.
#include "ui/script/Autosave.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextStream>

#include <cstring>

namespace {

// Version k: its first line, then the same 3 MiB, changed by an edit of
// the first line only so that the time goes into the saves.
QString Body() {
    QString text;
    for (int i = 0; text.size() < (3 << 20); ++i)
        text += QStringLiteral("line %1 of the quick brown fox\n").arg(i);
    return text;
}

QString Version(int k) {
    static const QString body = Body();
    return QStringLiteral("version %1\n").arg(k) + body;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTextStream out(stdout);
    if (argc > 1 && std::strcmp(argv[1], "write") == 0) {
        QPlainTextEdit editor;
        TAutosave autosave(
            &editor, [] { return QStringLiteral("/tmp/kept.tnd"); }, nullptr);
        editor.setPlainText(Version(1));
        for (int k = 1;; ++k) {
            QTextCursor first(editor.document());
            first.select(QTextCursor::LineUnderCursor);
            first.insertText(QStringLiteral("version %1").arg(k));
            editor.document()->setModified(true);
            if (!autosave.SaveNow()) {
                out << autosave.Reason() << Qt::endl;
                return 1;
            }
        }
    }
    for (const TAutosaveEntry& entry : TAutosave::LeftBehind()) {
        const int k =
            entry.text.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('\n'), 0, 0).toInt();
        out << (k > 0 && entry.text == Version(k) ? QString::number(k) : QStringLiteral("torn"))
            << Qt::endl;
        TAutosave::Discard(entry);
    }
    return 0;
}
