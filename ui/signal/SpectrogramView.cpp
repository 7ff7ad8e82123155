/*
 * Shows the spectrogram of the current signal and keeps it in step with the plot's time span, the
 * picture box's size and the settings. Whatever changes one of these ends in Refresh, which builds
 * a key of the wanted view and then keeps the picture shown, takes a kept one or starts the
 * worker. The worker's result returns to the window thread through Delivered, which stores and
 * shows it and calls Refresh again. The worker reads the signal's own samples, so it has to be
 * stopped before they change.
 */
#include "ui/signal/SpectrogramView.h"

#include "platform/Numbers.h"
#include "signal/Block.h"
#include "signal/PlotTicks.h"
#include "ui/common/ErrorDisplay.h"
#include "ui/common/Forms.h"
#include "ui/common/OptionsForm.h"
#include "ui/signal/PlotWidget.h"
#include "ui/signal/QtText.h"
#include "ui/signal/RulerWidget.h"
#include "ui/signal/SignalPlot.h"
#include "ui/signal/SpectrogramWorker.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Pictures kept for going back to a zoom level (each about 8 bytes a pixel).
constexpr std::size_t kKeptPictures = 3;
// Applied as a power of the notches: two notches zoom by 1.5625, one notch back by 0.8.
constexpr double kZoomPerNotch = 1.25;
constexpr double kPanPerNotch = 0.1;
constexpr int kLevelRanges[] = {40, 60, 80, 100, 120, 150, 200};

// The picture box: shows the picture stretched to its size, and reports
// the pointer.
class TPictureBox : public QWidget {
public:
    explicit TPictureBox(QWidget* parent) : QWidget(parent) {
        // The box paints all its pixels itself, so Qt need not erase the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, moves would arrive only while a button is held, and the reading would
        // not follow the pointer.
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(120, 60);
    }
    QImage image;
    // These three are called without a test for emptiness, so the view's constructor has to set
    // them before the box receives events.
    std::function<void(QPoint)> onMove;
    std::function<void()> onLeave;
    std::function<void(QPoint)> onMenu;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (image.isNull())
            painter.fillRect(rect(), QColor::fromRgb(MapColour(0)));
        else
            painter.drawImage(rect(), image);
    }
    void mouseMoveEvent(QMouseEvent* event) override { onMove(event->position().toPoint()); }
    void leaveEvent(QEvent*) override { onLeave(); }
    void contextMenuEvent(QContextMenuEvent* event) override { onMenu(event->globalPos()); }
};

// The colour map from left (the bottom of the range) to right (its top).
class TColourBar : public QWidget {
public:
    explicit TColourBar(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // At least 2, so that the divisor w - 1 is not 0 on a bar one pixel wide. On a bar of 101
        // pixels, x = 50 gets the colour of 0.5 and x = 100 that of 1.
        const int w = std::max(width(), 2);
        for (int x = 0; x < width(); ++x)
            painter.fillRect(x, 0, 1, height(),
                             QColor::fromRgb(MapColour(static_cast<double>(x) / (w - 1))));
    }
};

// A logarithmic frequency ruler: ticks at 1, 2 and 5 of each decade, as
// many as fit without overlapping labels.
class TLogRuler : public QWidget {
public:
    explicit TLogRuler(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    // A valid range until UpdateRulers sets the real one; the painting takes the logarithm of
    // fLow.
    TFrequencyAxis axis{1, 10, true};
    QString unit;
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(QStringLiteral("20000")) + 12, 100};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().windowText().color());
        const int textHeight = fontMetrics().height();
        painter.drawText(QRect(0, 0, width() - 6, textHeight), Qt::AlignRight, unit);
        // From the lowest frequency up; a label that would touch the one
        // below it, or the unit, is left out.
        int below = height() + textHeight;
        // fLow must be above 0, as a decade of 0 would never grow and the loop would not end. With
        // fLow = 30 the first decade is 10: its ticks at 10 and 20 are skipped and 50 is the first
        // one drawn.
        for (double decade = std::pow(10, std::floor(std::log10(axis.fLow))); decade <= axis.fHigh;
             decade *= 10)
            for (const double m : {1.0, 2.0, 5.0}) {
                const double f = decade * m;
                if (f < axis.fLow || f > axis.fHigh)
                    continue;
                const int y = static_cast<int>(std::lround(RowPosition(axis, f, height())));
                painter.drawLine(width() - 4, y, width() - 1, y);
                const QRect box(0, y - textHeight / 2, width() - 6, textHeight);
                // The tick stays when its label is dropped. With text 14 high, a label at y = 100
                // covers 93 to 106; one at y = 90 would end at 96 and is left out, one at y = 86
                // ends at 92 and is drawn.
                if (box.bottom() >= below || box.top() < textHeight)
                    continue;
                painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                                 QString::number(f, 'g', 6));
                below = box.top();
            }
    }
};

QString Number(double v, double step) {
    return Q(StepLabel(v, std::fabs(step), TTickNotation::tnAuto));
}

} // namespace

TSpectrogramView::TSpectrogramView(TSignalPlot* plot, std::function<const Block*()> currentBlock,
                                   QWidget* parent)
    : QWidget(parent), m_pPlot(plot), m_CurrentBlock(std::move(currentBlock)) {
    setObjectName(QStringLiteral("SpectrogramView"));
    auto* box = new TPictureBox(this);
    Picture = box;
    Picture->setObjectName(QStringLiteral("SpectrogramPicture"));
    FrequencyRuler = new TRulerWidget(Qt::Vertical, this);
    FrequencyRuler->setObjectName(QStringLiteral("FrequencyRuler"));
    auto* logRuler = new TLogRuler(this);
    m_pLogRuler = logRuler;
    logRuler->setObjectName(QStringLiteral("LogFrequencyRuler"));
    logRuler->hide();
    LevelRuler = new TRulerWidget(Qt::Horizontal, this);
    LevelRuler->setObjectName(QStringLiteral("LevelRuler"));
    TimeRuler = new TRulerWidget(Qt::Horizontal, this);
    TimeRuler->setObjectName(QStringLiteral("TimeRuler"));
    TimeRuler->hide();
    TimeRuler->SetNotation([] {
        return OptionsForm != nullptr ? OptionsForm->Notation(TOptionsForm::TNumberGroup::ngTime)
                                      : TTickNotation::tnAuto;
    });
    auto* bar = new TColourBar(this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(bar, 0, 1);
    grid->addWidget(LevelRuler, 1, 1);
    // Both frequency rulers share this cell. One of them is hidden at a time, so the column takes
    // its width from the other.
    grid->addWidget(FrequencyRuler, 2, 0);
    grid->addWidget(logRuler, 2, 0);
    grid->addWidget(Picture, 2, 1);
    grid->addWidget(TimeRuler, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    Menu = new QMenu(this);
    Menu->setObjectName(QStringLiteral("SpectrogramMenu"));
    QMenu* windows = Menu->addMenu(QStringLiteral("Window length"));
    m_pWindows = new QActionGroup(this);
    for (int n = kMinSpectrogramWindow; n <= kMaxSpectrogramWindow; n *= 2) {
        QAction* a = windows->addAction(QString::number(n));
        a->setCheckable(true);
        a->setChecked(n == m_iWindow);
        a->setData(n);
        m_pWindows->addAction(a);
    }
    QMenu* ranges = Menu->addMenu(QStringLiteral("Level range"));
    m_pRanges = new QActionGroup(this);
    for (const int r : kLevelRanges) {
        QAction* a = ranges->addAction(QStringLiteral("%1 dB").arg(r));
        a->setCheckable(true);
        a->setChecked(r == m_dRange);
        a->setData(r);
        m_pRanges->addAction(a);
    }
    LogarithmicAction = Menu->addAction(QStringLiteral("Logarithmic frequency"));
    LogarithmicAction->setCheckable(true);
    FitFrequenciesAction = Menu->addAction(QStringLiteral("All frequencies"));
    SavePictureAction = Menu->addAction(QStringLiteral("Save picture..."));
    // Added to the widget and not to the menu, for its shortcut alone. It is enabled only while
    // the view is alone, since two active actions with one key in a window are ambiguous to Qt and
    // neither would fire.
    m_pHome = new QAction(QStringLiteral("Fit"), this);
    m_pHome->setShortcut(QKeySequence(Qt::Key_Home));
    m_pHome->setShortcutContext(Qt::WindowShortcut);
    m_pHome->setEnabled(false);
    addAction(m_pHome);

    // The queued call carries the result from the worker's thread to the window thread, where the
    // members may be touched. With the view as its context, a call still waiting is dropped when
    // the view is destroyed.
    m_pWorker = std::make_unique<TSpectrogramWorker>(
        [this](std::uint64_t id, const std::shared_ptr<TSpectrogramPicture>& picture) {
            QMetaObject::invokeMethod(
                this, [this, id, picture] { Delivered(id, picture); }, Qt::QueuedConnection);
        });

    box->onMove = [this](QPoint at) { Read(at); };
    box->onLeave = [this] {
        if (OnReading)
            OnReading(QString());
    };
    box->onMenu = [this](QPoint at) { Menu->popup(at); };
    m_pPlot->ShareInput(Picture);
    // Qt runs the filter installed last first, so the view sees Ctrl+Shift+wheel on the picture
    // before any filter that ShareInput may have installed.
    Picture->installEventFilter(this);
    FrequencyRuler->installEventFilter(this);
    logRuler->installEventFilter(this);

    connect(m_pWindows, &QActionGroup::triggered, this,
            [this](QAction* a) { SetWindowLength(a->data().toInt()); });
    connect(m_pRanges, &QActionGroup::triggered, this,
            [this](QAction* a) { SetLevelRange(a->data().toInt()); });
    // A linear axis may start at 0, which has no logarithm, so the low end is raised before the
    // logarithmic ruler is shown.
    connect(LogarithmicAction, &QAction::toggled, this, [this, logRuler](bool on) {
        m_Axis.logarithmic = on;
        if (on)
            m_Axis.fLow = std::max(m_Axis.fLow, LowestLogFrequency());
        FrequencyRuler->setVisible(!on);
        logRuler->setVisible(on);
        Refresh();
    });
    connect(FitFrequenciesAction, &QAction::triggered, this, &TSpectrogramView::FitFrequencies);
    // Home goes through the plot's own action, whose signal then runs FitFrequencies as well, so
    // that time and frequency are both fitted.
    connect(m_pHome, &QAction::triggered, this, [this] { m_pPlot->FitAction->trigger(); });
    connect(m_pPlot->FitAction, &QAction::triggered, this, &TSpectrogramView::FitFrequencies);
    connect(m_pPlot, &TSignalPlot::SamplesChanged, this, &TSpectrogramView::SignalChanged);
    connect(m_pPlot->PaintBox, &TPlotWidget::Invalidated, this, &TSpectrogramView::Refresh);
    // A background run takes the session, so the picture under way is given up. Clearing m_bAsked
    // matters: otherwise the Refresh at the end of the run would take the same key for one still
    // being computed and not ask again.
    connect(&AppRunner(), &TBackgroundRun::Started, this, [this] {
        m_pWorker->CancelAndWait();
        m_bAsked = false;
    });
    connect(&AppRunner(), &TBackgroundRun::Finished, this, &TSpectrogramView::Refresh);
}

TSpectrogramView::~TSpectrogramView() {
    // The worker ends before anything it may deliver to goes.
    m_pWorker.reset();
}

void TSpectrogramView::SetAlone(bool alone) {
    m_bAlone = alone;
    TimeRuler->setVisible(alone);
    m_pHome->setEnabled(alone);
    Refresh();
}

int TSpectrogramView::LeftWidth() const {
    return m_Axis.logarithmic ? static_cast<TLogRuler*>(m_pLogRuler)->sizeHint().width()
                              : FrequencyRuler->sizeHint().width();
}

void TSpectrogramView::SetLeftWidth(int width) {
    FrequencyRuler->setMinimumWidth(width);
    static_cast<TLogRuler*>(m_pLogRuler)->setMinimumWidth(width);
}

void TSpectrogramView::SamplesChanging() {
    m_pWorker->CancelAndWait();
    if (!m_bAsked)
        return;
    m_bAsked = false;
    // Queued, so that it runs from the event loop, after the caller has returned and changed the
    // samples. A direct call would start the worker on them at once.
    QMetaObject::invokeMethod(this, &TSpectrogramView::Refresh, Qt::QueuedConnection);
}

void TSpectrogramView::SignalChanged() {
    // Samples changed in place keep their address and count, so the generation is what tells the
    // new key from the old. The kept pictures can't match any more and are let go.
    ++m_lGeneration;
    m_Kept.clear();
    Refresh();
}

void TSpectrogramView::SetLevelRange(double range) {
    m_dRange = range;
    // setChecked does not emit triggered, so a call that came from the menu does not enter here a
    // second time.
    for (QAction* a : m_pRanges->actions())
        a->setChecked(a->data().toInt() == static_cast<int>(range));
    Refresh();
}

void TSpectrogramView::SetWindowLength(int window) {
    m_iWindow = window;
    for (QAction* a : m_pWindows->actions())
        a->setChecked(a->data().toInt() == window);
    // A shorter window has a higher lowest frequency: at an interval of 1/8000 s, 1024 samples
    // give 7.8125 Hz and 256 give 31.25 Hz, so an axis starting at 10 Hz has to move up.
    if (m_Axis.logarithmic)
        m_Axis.fLow = std::max(m_Axis.fLow, LowestLogFrequency());
    Refresh();
}

// An interval of 1/8000 s gives 4000 Hz. The divisor is not 0: m_dInterval starts at 1 and
// CurrentRequest stores positive intervals only.
double TSpectrogramView::Nyquist() const {
    return 0.5 / m_dInterval;
}

// The spacing of the transform's bins, thus the first bin above 0, which a logarithmic axis can't
// show.
double TSpectrogramView::LowestLogFrequency() const {
    return 1 / (m_iWindow * m_dInterval);
}

// Also stores the signal's start, interval and unit, and resets the axis when the Nyquist
// frequency differs, so a call can change the view's state. On false, neither the outputs nor
// these members are touched.
bool TSpectrogramView::CurrentRequest(TKey& key, TSpectrogramRequest& request) {
    const Block* b = m_CurrentBlock ? m_CurrentBlock() : nullptr;
    // Written as !(x > 0) so that a NaN interval is refused too; the isfinite test refuses one so
    // small that its Nyquist frequency overflows.
    if (b == nullptr || b->Domain() != dmTime || b->GetSize() < 2 || !(b->Interval() > 0) ||
        !std::isfinite(0.5 / b->Interval()) || Picture->width() < 1 || Picture->height() < 1)
        return false;
    const PlotSpan span = m_pPlot->SpanFor(*b);
    m_dStart = b->Start();
    m_dInterval = b->Interval();
    m_sUnit = Q(b->Unit());
    // A signal of another rate shows all its frequencies.
    if (m_dAxisNyquist != Nyquist()) {
        // Going from 8000 to 16000 samples a second widens the axis to 0 .. 8000 Hz; a signal of
        // the same rate keeps the frequency zoom.
        m_dAxisNyquist = Nyquist();
        m_Axis.fLow = m_Axis.logarithmic ? LowestLogFrequency() : 0;
        m_Axis.fHigh = Nyquist();
    }
    request = TSpectrogramRequest{};
    // The address is borrowed, not copied: the samples must stay in place and unchanged until the
    // worker has finished or been cancelled.
    request.samples = b->Data();
    request.count = b->GetSize();
    request.interval = b->Interval();
    request.window = m_iWindow;
    request.first = span.first;
    request.last = span.last;
    request.width = Picture->width();
    request.height = Picture->height();
    request.axis = m_Axis;
    request.levelRange = m_dRange;
    // A further setting that alters the pixels has to join the key as well as the request, or
    // Refresh would take an outdated picture for the current one.
    key = {request.samples, request.count, m_lGeneration,      m_iWindow,
           request.first,   request.last,  request.width,      request.height,
           m_Axis.fLow,     m_Axis.fHigh,  m_Axis.logarithmic, m_dRange};
    return true;
}

void TSpectrogramView::Refresh() {
    // A hidden view asks for nothing; SetAlone and the switch of views call this again once
    // visibility is set.
    if (!isVisible())
        return;
    TKey key{};
    TSpectrogramRequest request{};
    if (!CurrentRequest(key, request)) {
        m_pShown.reset();
        static_cast<TPictureBox*>(Picture)->image = QImage();
        Picture->update();
        FrequencyRuler->ClearScale();
        LevelRuler->ClearScale();
        TimeRuler->ClearScale();
        return;
    }
    UpdateRulers();
    if (m_pShown && key == m_ShownKey)
        return;
    for (auto it = m_Kept.begin(); it != m_Kept.end(); ++it)
        if (it->key == key) {
            // Moves the entry to the front without copying it, so the list runs from the latest
            // used to the oldest. After A, B, C and a return to A, a new picture D pushes out B.
            m_Kept.splice(m_Kept.begin(), m_Kept, it);
            Show(key, m_Kept.front().picture);
            return;
        }
    // Meanwhile the old picture, stretched to the new view.
    Picture->update();
    // The same picture is already being computed; starting again would throw away the work done so
    // far.
    if (m_bAsked && key == m_Asked)
        return;
    // Nothing is lost by leaving here, since the end of the background run calls Refresh.
    if (!AppRunner().SessionFree())
        return;
    m_Asked = key;
    m_bAsked = true;
    // The new number makes any earlier result still on its way outdated, and Delivered drops it.
    m_pWorker->Start(++m_lRequest, request, m_lGeneration);
}

bool TSpectrogramView::UpToDate() const {
    TKey key{};
    TSpectrogramRequest request{};
    // The cast is needed because CurrentRequest updates stored members even for this query.
    return m_pShown && const_cast<TSpectrogramView*>(this)->CurrentRequest(key, request) &&
           key == m_ShownKey;
}

void TSpectrogramView::Delivered(std::uint64_t id,
                                 const std::shared_ptr<TSpectrogramPicture>& picture) {
    if (id != m_lRequest)
        return;
    // Copied, because the Refresh at the end may overwrite m_Asked with the next request.
    const TKey key = m_Asked;
    m_bAsked = false;
    // No picture stands for memory that ran out; the exception is raised inside RunHandler so that
    // it is handled there. Returning without Refresh avoids asking for the same picture over and
    // over.
    if (!picture) {
        RunHandler(this, [] { throw std::bad_alloc(); });
        return;
    }
    m_Kept.push_front({key, picture});
    while (m_Kept.size() > kKeptPictures)
        m_Kept.pop_back();
    Show(key, picture);
    // The view may have moved on meanwhile.
    Refresh();
}

void TSpectrogramView::Show(const TKey& key, const std::shared_ptr<TSpectrogramPicture>& picture) {
    m_ShownKey = key;
    m_pShown = picture;
    // QImage uses the picture's pixels in place, so m_pShown has to keep the picture alive for as
    // long as the box may paint it.
    static_cast<TPictureBox*>(Picture)->image =
        QImage(reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width,
               picture->height, QImage::Format_RGB32);
    Picture->update();
    UpdateRulers();
}

void TSpectrogramView::UpdateRulers() {
    const int h = Picture->height();
    const int w = Picture->width();
    if (m_Axis.logarithmic) {
        auto* log = static_cast<TLogRuler*>(m_pLogRuler);
        log->axis = m_Axis;
        log->unit = Q(FrequencyUnit(m_sUnit.toStdString()));
        log->update();
    } else {
        // The high end comes first because row 0 is the top of the picture.
        FrequencyRuler->SetScale(m_Axis.fHigh, m_Axis.fLow, 0, h,
                                 Q(FrequencyUnit(m_sUnit.toStdString())));
    }
    if (m_pShown)
        LevelRuler->SetScale(m_pShown->range.bottom, m_pShown->range.top, 0, w - 1,
                             QStringLiteral("dB"));
    // Taken from the picture shown, not the one asked for, so the times keep matching the old
    // picture until the new one arrives.
    const PlotSpan span{static_cast<int>(m_ShownKey.first), static_cast<int>(m_ShownKey.last)};
    if (m_bAlone && m_pShown)
        TimeRuler->SetScale(m_dStart + span.first * m_dInterval, m_dStart + span.last * m_dInterval,
                            0, w, m_sUnit);
}

void TSpectrogramView::FitFrequencies() {
    m_Axis.fLow = m_Axis.logarithmic ? LowestLogFrequency() : 0;
    m_Axis.fHigh = Nyquist();
    Refresh();
}

// Keeps the frequency under the pointer on its row by scaling the distances to both ends, or their
// ratios on a logarithmic axis. With factor 2 around 1000 Hz, a linear 0 .. 4000 becomes 500 ..
// 2500, and a logarithmic 100 .. 10000 becomes about 316 .. 3162.
void TSpectrogramView::ZoomFrequency(double y, int rows, double factor) {
    const double f = FrequencyAt(m_Axis, y, rows);
    const double lowest = m_Axis.logarithmic ? LowestLogFrequency() : 0;
    const double spacing = 1 / (m_iWindow * m_dInterval);
    TFrequencyAxis a = m_Axis;
    if (a.logarithmic) {
        a.fLow = f * std::pow(a.fLow / f, 1 / factor);
        a.fHigh = f * std::pow(a.fHigh / f, 1 / factor);
    } else {
        a.fLow = f - (f - a.fLow) / factor;
        a.fHigh = f + (a.fHigh - f) / factor;
    }
    // At least two bins, inside 0 .. the Nyquist frequency.
    if (a.fHigh - a.fLow < 2 * spacing)
        return;
    // Zooming out stops at the limits: factor 0.8 around 1000 Hz turns 0 .. 4000 into -250 ..
    // 4750, which is cut back to 0 .. 4000 when the Nyquist frequency is 4000.
    a.fLow = std::max(a.fLow, lowest);
    a.fHigh = std::min(a.fHigh, Nyquist());
    m_Axis = a;
    Refresh();
}

void TSpectrogramView::PanFrequency(double rows) {
    const int h = std::max(Picture->height(), 1);
    const double lowest = m_Axis.logarithmic ? LowestLogFrequency() : 0;
    TFrequencyAxis a = m_Axis;
    // Reads the frequencies that lie `rows` beyond the present edges, which serves both kinds of
    // axis. Positive rows move up: 1000 .. 3000 Hz on 400 rows, moved by 40, becomes 1200 .. 3200.
    const double up = FrequencyAt(a, -rows, h);
    const double down = FrequencyAt(a, h - rows, h);
    // A step past either limit is dropped whole and not shortened, so that panning does not change
    // the zoom.
    if (down < lowest || up > Nyquist())
        return;
    a.fLow = down;
    a.fHigh = up;
    m_Axis = a;
    Refresh();
}

bool TSpectrogramView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == Picture) {
        Refresh();
        return false;
    }
    // An axis without extent means that no signal has set it yet, and there is nothing to zoom or
    // pan.
    if (event->type() != QEvent::Wheel || m_Axis.fHigh <= m_Axis.fLow)
        return QWidget::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Qt reports 120 for one notch; finer wheels send less, such as 30 for a quarter notch, and
    // zoom or pan by that part.
    const double notches = wheel->angleDelta().y() / 120.0;
    const Qt::KeyboardModifiers mods = wheel->modifiers();
    // The rulers share the picture's grid row, so a y on a ruler is also a row of the picture.
    const int h = std::max(Picture->height(), 1);
    const double y = wheel->position().y();
    if (watched == Picture) {
        if ((mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) {
            ZoomFrequency(y, h, std::pow(kZoomPerNotch, notches));
            return true;
        }
        // Lets the wheel go on to the handling of zoom and pan in time.
        return false;
    }
    if (mods & Qt::ControlModifier)
        ZoomFrequency(y, h, std::pow(kZoomPerNotch, notches));
    else
        PanFrequency(notches * kPanPerNotch * h);
    return true;
}

void TSpectrogramView::Read(QPoint at) {
    if (!OnReading)
        return;
    // While a picture of another size is shown stretched, its cells don't match the pixels under
    // the pointer, so the reading is emptied instead.
    if (!m_pShown || m_pShown->width != Picture->width() || m_pShown->height != Picture->height() ||
        at.x() < 0 || at.y() < 0 || at.x() >= m_pShown->width || at.y() >= m_pShown->height) {
        OnReading(QString());
        return;
    }
    const TColumnSpan columns = ViewColumns(m_ShownKey.first, m_ShownKey.last, m_pShown->width);
    // The half takes the middle of the pixel: with 10 samples a column from sample 0, x = 2 reads
    // sample 25.
    const double sample = columns.first + (at.x() + 0.5) * columns.samplesPerColumn;
    const double time = m_dStart + sample * m_dInterval;
    const double frequency = FrequencyAt(m_Axis, at.y() + 0.5, m_pShown->height);
    // The frequency covered by this one row sets the precision of the label; on a logarithmic axis
    // it differs from row to row.
    const double rowStep = std::fabs(FrequencyAt(m_Axis, at.y(), m_pShown->height) -
                                     FrequencyAt(m_Axis, at.y() + 1, m_pShown->height));
    // Levels are stored row after row: y = 3, x = 20 in a picture 500 wide is cell 1520. The cast
    // comes first so that the product is not computed in int.
    const float level =
        m_pShown->levels[static_cast<std::size_t>(at.y()) * m_pShown->width + at.x()];
    const QString unit = Q(FrequencyUnit(m_sUnit.toStdString()));
    // The arg call with several strings replaces all the places in one pass, so a percent sign in
    // a unit is not taken for a place.
    OnReading(QStringLiteral("%1 %2, %3 %4: %5 dB")
                  .arg(Number(time, columns.samplesPerColumn * m_dInterval), m_sUnit,
                       Number(frequency, rowStep), unit,
                       level == kNoLevel ? QStringLiteral("--") : QString::number(level, 'f', 1)));
}
