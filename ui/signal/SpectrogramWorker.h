#pragma once
// The spectrogram view's background thread: one picture at a time is
// drawn (signal/Spectrogram.h) off the window thread, on the pool, and a
// new request stops the one under way, whose picture is then never
// delivered. The cells of the last signal and window length are kept for
// the next pictures of the same samples (zooming and panning far out).
//
// The samples are pinned (signal/Samples.h) from the request until the
// picture is done, so that a signal resized or removed meanwhile never
// leaves the thread reading freed memory; such a picture is stale, and the
// view drops it by its signal's generation. Samples changed in place are
// never read meanwhile: the window thread stops the worker (CancelAndWait)
// before a background run starts and before each change of its own
// (TSpectrogramView::SamplesChanging).
//
// Window thread only, but for `done`, which runs on the worker thread.
#include "signal/Spectrogram.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/RunControl.h"

class TSpectrogramWorker {
public:
    // The picture of request `id`; null when memory ran out for it.
    using Done = std::function<void(std::uint64_t id, std::shared_ptr<TSpectrogramPicture>)>;

    explicit TSpectrogramWorker(Done done);
    ~TSpectrogramWorker();
    TSpectrogramWorker(const TSpectrogramWorker&) = delete;
    TSpectrogramWorker& operator=(const TSpectrogramWorker&) = delete;

    // Draws `request` of the samples of signal generation `generation`,
    // after stopping what runs. The samples must be a signal's array.
    void Start(std::uint64_t id, const TSpectrogramRequest& request, std::uint64_t generation);
    // Stops what runs and waits for its end; nothing pending is drawn.
    void CancelAndWait();

    // Test hooks: while held, each picture waits before it is drawn until
    // the hold ends or the picture is stopped, and notes whether its
    // samples changed meanwhile, which the window thread must never let
    // happen. Any thread.
    static void HoldPictures(bool hold);
    // A picture waits in the hold now.
    static bool PictureHeld();
    // The samples of a held picture changed since HoldPictures(true).
    static bool SamplesChangedWhileHeld();

private:
    struct TJob {
        std::uint64_t id;
        TSpectrogramRequest request;
        std::uint64_t generation;
    };
    void Loop();
    void Draw(const TJob& job);
    // False when stopped in the hold.
    bool Hold(const TSpectrogramRequest& request);

    Done m_Done;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::optional<TJob> m_Pending;
    bool m_bBusy = false;
    bool m_bExit = false;
    TRunControl m_Control;
    // The worker's own: the cells of the last signal drawn.
    std::unique_ptr<TSpectrogramCells> m_pCells;
    std::uint64_t m_lCellsGeneration = 0;
    std::thread m_Thread;
};
