// The main window with a script of several megabytes (100000 statements and
// as many comment lines, 4 MB): File/Load, F5 and File/Save As through the
// real window on the offscreen platform. References measured in the same
// run: filling a bare QPlainTextEdit with the same text (Qt's own floor for
// showing it) and RunScript on the same bytes without a window.
#include "script/Session.h"
#include "tests/support/FreshRun.h"
#include "ui/Program.h"
#include "ui/common/Dialogs.h"
#include "ui/common/Forms.h"
#include "ui/script/ScriptText.h"
#include "ui/script/SourceForm.h"
#include "ui/script/TextFiles.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

// Also the script's result: a starts at 0 and gains 1 per statement, so a run has to print 100000.
constexpr int kStatements = 100000;

// Answers every file dialog with one file and swallows message boxes.
class TFixedDialogs : public IDialogs {
public:
    QString fileName;
    // Counts error boxes only. The count is not set back between benchmarks, so an error in one
    // also marks a later one that checks it.
    int errors = 0;
    QString OpenFileName(QWidget*, const TFileDialogSetup&) override { return fileName; }
    QString SaveFileName(QWidget*, const TFileDialogSetup&) override { return fileName; }
    void Message(QWidget*, const QString&, const QString&) override {}
    void Error(QWidget*, const QString&, const QString&) override { ++errors; }
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
    TSaveAnswer AskSaveChanges(QWidget*, const QString&, const QString&) override {
        return TSaveAnswer::saDiscard;
    }
};

// One window shared by the benchmarks. The order of members matters: dir comes before the two
// paths built from it, and is destroyed after everything else, which removes the files.
struct TWindowFixture {
    QTemporaryDir dir;
    QString script = dir.filePath(QStringLiteral("big.tnd"));
    QString saved = dir.filePath(QStringLiteral("saved.tnd"));
    std::string bytes;
    TFixedDialogs dialogs;
    std::unique_ptr<TForms> forms;

    TWindowFixture() {
        bytes.reserve(static_cast<size_t>(kStatements) * 40);
        bytes += "a=0\r\n";
        for (int i = 0; i < kStatements; ++i)
            bytes += "a=a+1\r\n# comment line " + std::to_string(i) + " of the big script\r\n";
        // A bare name prints its value, so the run leaves one line of output to check.
        bytes += "a\r\n";
        WriteFileBytes(script, bytes);
        // Installed before the forms exist, so that no real dialog can open and block the run.
        SetDialogs(&dialogs);
        forms = std::make_unique<TForms>();
        SourceForm->show();
    }
    ~TWindowFixture() {
        // The windows go while their dialogs are still installed; the pointer is cleared before
        // the dialogs member dies.
        forms.reset();
        SetDialogs(nullptr);
    }
    void Load() {
        dialogs.fileName = script;
        SourceForm->Load1->trigger();
        // Handles the events the load left behind, such as repainting, so that they count in the
        // measured time.
        QApplication::processEvents();
    }
};

// Lives inside main, between the application object's birth and death.
TWindowFixture* g_pFixture = nullptr;

// Valid only after main has set the pointer, so no benchmark body may run earlier.
TWindowFixture& Fixture() {
    return *g_pFixture;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(Fixture().bytes.size()) * state.iterations());
}

void BM_LoadScript(benchmark::State& state) {
    TWindowFixture& f = Fixture();
    for (auto _ : state)
        f.Load();
    if (f.dialogs.errors != 0)
        state.SkipWithError("loading failed");
    SetBytes(state);
}
BENCHMARK(BM_LoadScript)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReferenceFillPlainTextEdit(benchmark::State& state) {
    // Converted outside the loop: the reference times the filling alone.
    QString text = EditorTextFromFile(Fixture().bytes);
    QPlainTextEdit editor;
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.show();
    for (auto _ : state) {
        editor.setPlainText(text);
        QApplication::processEvents();
    }
    SetBytes(state);
}
BENCHMARK(BM_ReferenceFillPlainTextEdit)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RunScriptInWindow(benchmark::State& state) {
    TWindowFixture& f = Fixture();
    // Loads for itself, so that it also works when a filter leaves out BM_LoadScript.
    f.Load();
    for (auto _ : state) {
        // Without this the output of earlier iterations could stay in the memo and the comparison
        // after the loop, which expects one run's output, would fail.
        SourceForm->OutputMemo->clear();
        SourceForm->Run1->trigger();
        AppRunner().WaitForEnd();
        QApplication::processEvents();
    }
    if (SourceForm->OutputMemo->toPlainText() != QString::number(kStatements) + '\n')
        state.SkipWithError("unexpected output");
    SetBytes(state);
}
BENCHMARK(BM_RunScriptInWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReferenceRunScript(benchmark::State& state) {
    std::string script = ScriptBytes(EditorTextFromFile(Fixture().bytes));
    TSession session;
    for (auto _ : state) {
        std::string output;
        if (!RunFresh(session, script, output))
            state.SkipWithError("the script failed");
        benchmark::DoNotOptimize(output);
    }
    SetBytes(state);
}
BENCHMARK(BM_ReferenceRunScript)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveScript(benchmark::State& state) {
    TWindowFixture& f = Fixture();
    f.Load();
    // Has to follow Load, which points the dialogs at the source script; the other way round the
    // save would overwrite it.
    f.dialogs.fileName = f.saved;
    for (auto _ : state)
        SourceForm->SaveAs1->trigger();
    // A byte for byte comparison, so the CRLF line ends must survive the way through the editor.
    // It sees the last save, as each iteration writes the same file.
    if (f.dialogs.errors != 0 || ReadFileBytes(f.saved) != f.bytes)
        state.SkipWithError("the saved file differs");
    SetBytes(state);
}
BENCHMARK(BM_SaveScript)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when the application object is built, so this comes first. A platform
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Declared after the application, hence destroyed before it: widgets must not outlive it.
    TWindowFixture fixture;
    g_pFixture = &fixture;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
