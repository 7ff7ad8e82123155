#pragma once
// The spectrogram view of the signal window: the picture of the current
// time signal (signal/Spectrogram.h) over the same span of samples as the
// waveform view, with a frequency ruler on its left, the colour scale with
// its dB labels above it and, shown alone, a time ruler under it.
//
// Input on the picture: the waveform view's zoom and pan in time (Ctrl+wheel,
// wheel, middle drag, Shift+left drag; TSignalPlot::ShareInput), and in
// frequency Ctrl+Shift+wheel around the pointer, or over the frequency
// ruler Ctrl+wheel to zoom and the wheel to pan; Home (the plot's Fit)
// shows every frequency again. Moving the pointer reads time, frequency
// and level under it (OnReading). The right button opens its menu
// (window length, level range, logarithmic frequency, fit, save).
//
// The picture is computed at the pixels' resolution on the worker thread
// (TSpectrogramWorker), only while the session is free, and kept for the
// last few zoom levels; while a new one is computed the old one is shown
// stretched to the new view.
//
// Window thread only.
#include "signal/Spectrogram.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

class Block;
class QAction;
class QActionGroup;
class QMenu;
class TRulerWidget;
class TSignalPlot;
class TSpectrogramWorker;

class TSpectrogramView : public QWidget {
    Q_OBJECT
public:
    TSpectrogramView(TSignalPlot* plot, std::function<const Block*()> currentBlock,
                     QWidget* parent = nullptr);
    ~TSpectrogramView() override;

    QWidget* Picture;
    TRulerWidget* FrequencyRuler;
    TRulerWidget* LevelRuler;
    TRulerWidget* TimeRuler;
    QMenu* Menu;
    QAction* LogarithmicAction;
    QAction* FitFrequenciesAction;
    QAction* SavePictureAction;

    // Shown alone: with its own time ruler and Home; beside the waveform
    // view, whose ruler and Home serve both.
    void SetAlone(bool alone);
    // The width of the frequency ruler, to line the picture up with the
    // waveform's paint box; SetLeftWidth(0) lets it follow its labels.
    int LeftWidth() const;
    void SetLeftWidth(int width);
    // The samples of a signal are about to change on the window thread:
    // stops the picture under way and waits for its end, so that nothing
    // reads them meanwhile; it is asked again once the change is made.
    void SamplesChanging();
    // The samples of the current signal changed.
    void SignalChanged();
    // Asks for the picture of what is to be shown now (at once when kept).
    void Refresh();
    // True while the picture shown is the one of the current view.
    bool UpToDate() const;
    // The level range: from the loudest cell down `range` dB at most.
    void SetLevelRange(double range);
    void SetWindowLength(int window);
    // The picture shown, in pixels of the picture box; its levels.
    const TSpectrogramPicture* Shown() const { return m_pShown.get(); }
    TFrequencyAxis Axis() const { return m_Axis; }

    // Time, frequency and level under the pointer ("" when it left).
    std::function<void(const QString&)> OnReading;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TKey {
        const double* samples;
        std::int64_t count;
        std::uint64_t generation;
        int window;
        double first;
        double last;
        int width;
        int height;
        double fLow;
        double fHigh;
        bool logarithmic;
        double range;
        bool operator==(const TKey&) const = default;
    };
    struct TKept {
        TKey key;
        std::shared_ptr<TSpectrogramPicture> picture;
    };

    // The key and the request of what the view shows now; false when the
    // current signal has no spectrogram.
    bool CurrentRequest(TKey& key, TSpectrogramRequest& request);
    void Delivered(std::uint64_t id, const std::shared_ptr<TSpectrogramPicture>& picture);
    void Show(const TKey& key, const std::shared_ptr<TSpectrogramPicture>& picture);
    void UpdateRulers();
    void ZoomFrequency(double y, int rows, double factor);
    void PanFrequency(double rows);
    void FitFrequencies();
    void Read(QPoint at);
    double Nyquist() const;
    double LowestLogFrequency() const;

    TSignalPlot* m_pPlot;
    std::function<const Block*()> m_CurrentBlock;
    std::unique_ptr<TSpectrogramWorker> m_pWorker;
    QActionGroup* m_pWindows;
    QActionGroup* m_pRanges;
    QAction* m_pHome;
    // The logarithmic frequency ruler, in place of FrequencyRuler.
    QWidget* m_pLogRuler;
    bool m_bAlone = false;

    int m_iWindow = kDefaultSpectrogramWindow;
    double m_dRange = kDefaultLevelRange;
    // The frequencies shown; fHigh 0 until the first signal sets them.
    TFrequencyAxis m_Axis{0, 0, false};
    double m_dAxisNyquist = 0;
    std::uint64_t m_lGeneration = 1;
    std::uint64_t m_lRequest = 0;
    TKey m_Asked{};
    bool m_bAsked = false;
    TKey m_ShownKey{};
    std::shared_ptr<TSpectrogramPicture> m_pShown;
    std::list<TKept> m_Kept;
    // The picture's start, interval and unit for the rulers and readings.
    double m_dStart = 0;
    double m_dInterval = 1;
    QString m_sUnit;
};
