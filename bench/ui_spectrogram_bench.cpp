// The spectrogram view of one hour at 44.1 kHz (1.6e8 samples) in the real
// signal window on the offscreen platform, its picture 1600 pixels wide:
// from the request to the picture on the screen for the whole hour, and
// for one zoom step in (Ctrl+wheel), with the longest wait of the window
// thread meanwhile (a 5 ms timer's worst lateness: what input would wait)
// and the memory the view took beyond the signal (growth of the resident
// peak). Goals on 8 threads: the hour <= 1.0 s, input answered within 50
// ms, a zoom step <= 100 ms, <= 64 MiB. Pin the process (taskset -c 0-7).
#include "signal/DataManager.h"
#include "ui/Program.h"
#include "ui/common/Forms.h"
#include "ui/signal/SignalPlot.h"
#include "ui/signal/SignalViews.h"
#include "ui/signal/SpectrogramView.h"
#include "ui/signal/TndrProp.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr int kHour = 3600 * 44100;

// The resident peak in bytes, and its reset to the present size.
double PeakBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) * 1024;
    return 0;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct TTimes {
    double seconds = 0;
    double longestWait = 0;
};

// Runs the event loop until the view's picture is the current one.
TTimes WaitForPicture(TSpectrogramView* view, const std::function<void()>& ask) {
    QElapsedTimer clock;
    QElapsedTimer tick;
    double longest = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(tick.nsecsElapsed()) / 1e9 - 0.005);
        tick.restart();
    });
    clock.start();
    tick.start();
    timer.start();
    ask();
    while (!view->UpToDate())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return {static_cast<double>(clock.nsecsElapsed()) / 1e9, longest};
}

QWidget* Box() {
    return DataPropForm->findChild<QWidget*>(QStringLiteral("SignalPaintBox"));
}

struct TFixture {
    std::unique_ptr<TForms> forms = std::make_unique<TForms>();
    TSpectrogramView* view = DataPropForm->Views()->Spectrogram;

    TFixture() {
        auto* signal = new TBlock(kHour, 1.0 / 44100, "sec");
        double* x = signal->GetBlock().Data();
        for (int k = 0; k < kHour; ++k) {
            const double t = k / 44100.0;
            x[k] = 8000 * std::sin(2 * std::numbers::pi * 1000 * t) +
                   4000 * std::sin(2 * std::numbers::pi * (100 + 2.5 * t) * t);
        }
        AppSession().DataManager.AddSignal(signal, "hour");
        DataPropForm->ShowWindow();
        // The waveform's paint box 1600 pixels wide: the spectrogram's
        // picture takes its columns.
        for (int i = 0; i < 3; ++i) {
            DataPropForm->resize(DataPropForm->width() + 1600 - Box()->width(), 760);
            QApplication::processEvents();
        }
    }
};
TFixture* g_pFixture = nullptr;

void BM_WholeHourOnScreen(benchmark::State& state) {
    TFixture& f = *g_pFixture;
    double longest = 0;
    double grown = 0;
    for (auto _ : state) {
        DataPropForm->Views()->WaveformAction->trigger();
        f.view->SignalChanged();
        QApplication::processEvents();
        ResetPeak();
        const double before = PeakBytes();
        const TTimes t =
            WaitForPicture(f.view, [] { DataPropForm->Views()->SpectrogramAction->trigger(); });
        state.SetIterationTime(t.seconds);
        longest = std::max(longest, t.longestWait);
        // The first picture's growth: later ones reuse the freed memory.
        grown = std::max(grown, PeakBytes() - before);
    }
    state.counters["MiB beyond the signal"] = grown / (1 << 20);
    state.counters["longest wait ms"] = longest * 1e3;
    state.counters["picture px"] = f.view->Picture->width();
}

void BM_ZoomStep(benchmark::State& state) {
    TFixture& f = *g_pFixture;
    QWidget* picture = f.view->Picture;
    double longest = 0;
    int step = 0;
    for (auto _ : state) {
        DataPropForm->Plot()->FitAction->trigger();
        WaitForPicture(f.view, [] {});
        // Around another point each time: a level never drawn before.
        const TTimes t = WaitForPicture(f.view, [&] {
            const QPoint at(picture->width() / 3 + 97 * step++, 10);
            QWheelEvent wheel(at, picture->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(picture, &wheel);
        });
        state.SetIterationTime(t.seconds);
        longest = std::max(longest, t.longestWait);
    }
    state.counters["longest wait ms"] = longest * 1e3;
    state.counters["span after"] = DataPropForm->Plot()->Span().Steps();
}

BENCHMARK(BM_WholeHourOnScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ZoomStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TFixture fixture;
    g_pFixture = &fixture;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
