/*
 * Shows and edits the session's signals in one window: the user picks a signal, changes its
 * properties or single samples, runs a function, and plays, loads or saves waves. The controls
 * call handlers through RunHandler; a handler changes the session's data and then calls
 * FormActivate, which fills the controls again from the session, or InvalidatePlot where a new
 * drawing is enough. Functions and wave files go through RunInBackground, and while a run is on
 * the side panel is disabled and the plot frozen. The signal box's item data says which signal is
 * selected, and blocks are looked up by that name. Painting leaves behind the marker's place and
 * the value range, which the mouse and marker code use afterwards.
 */
#include "ui/TndrProp.h"

#include "eval/Evaluator.h"
#include "func/FuncBase.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "script/Session.h"
#include "signal/Block.h"
#include "signal/PlotDraw.h"
#include "ui/ErrorDisplay.h"
#include "ui/Forms.h"
#include "ui/PlotWidget.h"
#include "ui/RunPanel.h"
#include "ui/SignalPlot.h"
#include "ui/UpDown.h"
#include "ui/WavePlayer.h"
#include "wave/WaveTransfer.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <climits>
#include <utility>

namespace {

// Rows of SignalPropGrid. FormCreate uses them as indices into its label array, so the two must
// keep the same order, and CreateComponents makes the grid with four rows to match.
enum PropRow { rowName = 0, rowSize = 1, rowUnit = 2, rowInterval = 3 };

// Cells in both directions of the empty frame that is drawn for a signal too short for a curve.
constexpr int kGridCells = 10;
// A new signal: 1024 zero samples of a second at 44100 Hz.
constexpr int kNewSize = 1024;
// Seconds between samples: the last of the 1024 samples stands at 1023 / 44100, about 0.0232 sec.
constexpr double kNewInterval = 1.0 / 44100;

// Reads the bytes as UTF-8. Bytes that are not valid UTF-8 do not survive the trip to QString and
// back, which is why the signal box keeps the raw name beside the shown one.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The reverse of Q: the text as UTF-8 bytes.
std::string S(const QString& text) {
    return text.toStdString();
}

// The lines of a "name\n"-per-line text.
QStringList Lines(const std::string& text) {
    // "a\nb\n" splits into "a", "b" and an empty last part, and an empty text into a single empty
    // part.
    QStringList lines = Q(text).split(QLatin1Char('\n'));
    // Drops the part after the final line break, so an empty text gives no lines at all. An empty
    // line in the middle stays.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Shows a cell's whole text as its tooltip, however narrow its column.
class TWholeTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The default handling looks for a tooltip stored with the item. The cells here are given just
    // a text, so the displayed text is used instead.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        // Over an empty cell the tooltip of the cell visited before is taken down. The cell's
        // rectangle passed below makes a shown tooltip vanish when the mouse leaves that cell.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), text, view->viewport(), view->visualRect(index));
        // Tells the view that the event is dealt with, whether a tooltip was shown or hidden.
        return true;
    }
};

// Makes a grid of labels in column 0 and values in column 1, without headers. The parent owns the
// grid.
QTableWidget* NewGrid(int rows, QWidget* parent) {
    auto* grid = new QTableWidget(rows, 2, parent);
    // A view does not take ownership of its delegate, so the grid is made its parent and deletes
    // it.
    grid->setItemDelegate(new TWholeTextDelegate(grid));
    // A narrow column keeps both ends of a number, the exponent included.
    grid->setTextElideMode(Qt::ElideMiddle);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Selecting or clicking a cell opens its editor at once, without a double click.
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->setWordWrap(false);
    return grid;
}

// Reuses the cell's item when there is one; a new item belongs to the grid. Changing an item's
// text makes the grid emit itemChanged, so callers filling SignalPropGrid block its signals first.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (item == nullptr)
        grid->setItem(row, column, new QTableWidgetItem(text));
    else
        item->setText(text);
}

// The square that a marker cross at (x, y) covers.
QRect CrossRect(int x, int y) {
    // Ten pixels to each side of the centre: a cross at (100, 50) covers x 90 to 110 and y 40 to
    // 60. The "no cross" place (-1, -1) gives a square at the corner, which costs no more than a
    // small repaint.
    return QRect(x - 10, y - 10, 21, 21);
}

} // namespace

TDataPropForm::TDataPropForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("DataPropForm"));
    setWindowTitle(QStringLiteral("Signal properties"));
    resize(584, 460);
    CreateComponents();
    // Needs the grid that CreateComponents has just made.
    FormCreate();

    // Adding the first item would select it and run FuncComboBoxChange. FormActivate fills the
    // parameter grid later, when the window is shown or activated.
    const QSignalBlocker blocker(FuncComboBox);
    FuncComboBox->addItems(Lines(AppSession().FuncManager.GetFunctionNames()));
    FuncComboBox->setCurrentIndex(0);
}

// Playback ends here while the button that StopPlayback relabels still exists; the child widgets
// are deleted later, by the QWidget base.
TDataPropForm::~TDataPropForm() {
    StopPlayback();
}

// Fills column 0 with the signals blocked, since an itemChanged would start SignalPropGridClick.
void TDataPropForm::FormCreate() {
    // The grid's fixed labels.
    const QSignalBlocker blocker(SignalPropGrid);
    // In the order of PropRow.
    const char* const labels[] = {"Name", "Size", "Unit X", "Interval X"};
    for (int row = rowName; row <= rowInterval; ++row)
        SetCell(SignalPropGrid, row, 0, QString::fromLatin1(labels[row]));
}

// Long: every control of the window in order.
// NOLINTNEXTLINE(readability-function-size)
void TDataPropForm::CreateComponents() {
    SignalPlot = new TSignalPlot(this);
    SignalPaintBox = SignalPlot->PaintBox;
    SignalPaintBox->setObjectName(QStringLiteral("SignalPaintBox"));
    SignalPaintBox->setMinimumSize(120, 100);
    SignalPaintBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The plot's callbacks are plain functions, not Qt signals, so they are wrapped in RunHandler
    // here by hand, as `handle` does for the connections below.
    SignalPaintBox->OnPaint = [this](ICanvas& canvas) {
        RunHandler(this, [&] { SignalPaintBoxPaint(canvas); });
    };
    SignalPaintBox->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                         int y) {
        RunHandler(this, [&] { SignalPaintBoxMouseDown(button, shift, x, y); });
    };

    auto* panel = new QWidget(this);
    m_pSidePanel = panel;
    // 210 pixels at the window's first size; a wider window widens the
    // grids' value columns too.
    panel->setMinimumWidth(210);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* side = new QVBoxLayout(panel);
    side->setContentsMargins(4, 4, 4, 4);
    side->setSpacing(4);

    auto* signalRow = new QHBoxLayout;
    auto* signalLabel = new QLabel(QStringLiteral("&Signal"), panel);
    DataComboBox = new QComboBox(panel);
    DataComboBox->setEditable(false);
    signalLabel->setBuddy(DataComboBox);
    signalRow->addWidget(signalLabel);
    signalRow->addWidget(DataComboBox, 1);
    side->addLayout(signalRow);

    SignalPropGrid = NewGrid(4, panel);
    // Four rows of one and a half text lines and 12 pixels for the frame: a font 16 pixels high
    // gives 4 * 16 * 3 / 2 + 12 = 108.
    SignalPropGrid->setFixedHeight(4 * SignalPropGrid->fontMetrics().height() * 3 / 2 + 12);
    SignalPropGrid->setColumnWidth(0, 70);
    // The filter reports the loss of focus to eventFilter, which applies the pending edits; the
    // index and value fields are watched in the same way.
    SignalPropGrid->installEventFilter(this);
    side->addWidget(SignalPropGrid);

    auto* signalButtons = new QHBoxLayout;
    AddButton = new QPushButton(QStringLiteral("&Add"), panel);
    DelButton = new QPushButton(QStringLiteral("&Delete"), panel);
    ImpButton = new QPushButton(QStringLiteral("&Import"), panel);
    ImpButton->setToolTip(QStringLiteral("Load wave into current signal"));
    for (QPushButton* b : {AddButton, DelButton, ImpButton})
        signalButtons->addWidget(b);
    side->addLayout(signalButtons);

    auto* funcRow = new QHBoxLayout;
    auto* funcLabel = new QLabel(QStringLiteral("&F"), panel);
    FuncComboBox = new QComboBox(panel);
    FuncComboBox->setEditable(false);
    funcLabel->setBuddy(FuncComboBox);
    DoButton = new QPushButton(QStringLiteral("E&xec"), panel);
    funcRow->addWidget(funcLabel);
    funcRow->addWidget(FuncComboBox, 1);
    funcRow->addWidget(DoButton);
    side->addLayout(funcRow);

    // Starts without rows; FuncComboBoxChange sets their number for the chosen function. Edits in
    // this grid have no handler and are read when Exec is pressed.
    ParamStringGrid = NewGrid(0, panel);
    ParamStringGrid->setColumnWidth(0, 100);
    side->addWidget(ParamStringGrid, 1);

    auto* indexRow = new QHBoxLayout;
    SignCntEdit = new QLineEdit(QStringLiteral("0"), panel);
    SignCntEdit->installEventFilter(this);
    // The range 0 to 1023 fits a new signal. DataComboBoxChange sets the maximum again for each
    // signal selected.
    CntEditUpDown = new TUpDown(SignCntEdit, 0, kNewSize - 1, 0, panel);
    PhysLabel = new QLabel(QStringLiteral("--"), panel);
    indexRow->addWidget(SignCntEdit, 1);
    indexRow->addWidget(CntEditUpDown);
    indexRow->addWidget(PhysLabel, 1);
    side->addLayout(indexRow);

    SignValEdit = new QLineEdit(QStringLiteral("0"), panel);
    SignValEdit->installEventFilter(this);
    side->addWidget(SignValEdit);

    WaveGroupBox = new QGroupBox(QStringLiteral("&Wave"), panel);
    auto* waveRow = new QHBoxLayout(WaveGroupBox);
    WavePlayButton = new QPushButton(QStringLiteral("Play"), WaveGroupBox);
    WaveLoadButton = new QPushButton(QStringLiteral("Load"), WaveGroupBox);
    WaveLoadButton->setToolTip(QStringLiteral("Load wave into new signal"));
    WaveSaveButton = new QPushButton(QStringLiteral("Save"), WaveGroupBox);
    for (QPushButton* b : {WavePlayButton, WaveLoadButton, WaveSaveButton})
        waveRow->addWidget(b);
    side->addWidget(WaveGroupBox);

    CancelButton = new QPushButton(QStringLiteral("&Close"), panel);
    side->addWidget(CancelButton);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    RunPanel = new TRunPanel(AppRunner(), StatusBar1);
    StatusBar1->addPermanentWidget(RunPanel);

    PopupMenu = new QMenu(this);
    ChangeValue = PopupMenu->addAction(QStringLiteral("Set Value"));
    ClearSignal = PopupMenu->addAction(QStringLiteral("Clear Signal"));
    PopupMenu->addSeparator();
    // These are the plot's own actions, shared with this menu, so SetRunning disables them here by
    // disabling them there.
    PopupMenu->addActions(SignalPlot->MenuActions());

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(SignalPlot, 3);
    body->addWidget(panel, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(body, 1);
    outer->addWidget(StatusBar1);

    // Wraps a member function for connect. The inner lambda takes no parameters, so it fits
    // signals with different arguments and drops them.
    auto handle = [this](void (TDataPropForm::*slot)()) {
        return [this, slot] { RunHandler(this, [&] { (this->*slot)(); }); };
    };
    connect(DataComboBox, &QComboBox::currentIndexChanged, this,
            handle(&TDataPropForm::DataComboBoxChange));
    // A cell's text reaches the grid when its editor closes (Enter, a click
    // elsewhere, a move to another cell): that is when the edits apply.
    connect(SignalPropGrid, &QTableWidget::itemChanged, this,
            handle(&TDataPropForm::SignalPropGridClick));
    connect(AddButton, &QPushButton::clicked, this, handle(&TDataPropForm::AddButtonClick));
    connect(DelButton, &QPushButton::clicked, this, handle(&TDataPropForm::DelButtonClick));
    connect(ImpButton, &QPushButton::clicked, this, handle(&TDataPropForm::ImpButtonClick));
    connect(FuncComboBox, &QComboBox::currentIndexChanged, this,
            handle(&TDataPropForm::FuncComboBoxChange));
    connect(DoButton, &QPushButton::clicked, this, handle(&TDataPropForm::DoButtonClick));
    // textChanged also comes when code sets the text, so PhysLabel follows mouse clicks and
    // corrected indices as well as typing.
    connect(SignCntEdit, &QLineEdit::textChanged, this, handle(&TDataPropForm::SignCntEditChange));
    connect(CntEditUpDown, &TUpDown::Changing, this, handle(&TDataPropForm::CntEditUpDownChanging));
    connect(CntEditUpDown, &TUpDown::Clicked, this, handle(&TDataPropForm::CntEditUpDownClick));
    connect(CancelButton, &QPushButton::clicked, this, handle(&TDataPropForm::CancelButtonClick));
    m_pEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(m_pEscape, &QShortcut::activated, this, handle(&TDataPropForm::CancelButtonClick));
    connect(WavePlayButton, &QPushButton::clicked, this,
            handle(&TDataPropForm::WavePlayButtonClick));
    connect(WaveLoadButton, &QPushButton::clicked, this,
            handle(&TDataPropForm::WaveLoadButtonClick));
    connect(WaveSaveButton, &QPushButton::clicked, this,
            handle(&TDataPropForm::WaveSaveButtonClick));
    connect(ChangeValue, &QAction::triggered, this, handle(&TDataPropForm::ChangeValueClick));
    connect(ClearSignal, &QAction::triggered, this, handle(&TDataPropForm::ClearSignalClick));
    // The runner is shared by the program, so this window is also locked and refreshed for runs it
    // did not start.
    connect(&AppRunner(), &TBackgroundRun::Started, this, [this] { SetRunning(true); });
    // The order matters: the controls come back first, then the refresh, and the notice last,
    // because the refresh ends in FuncComboBoxChange, which writes the function's description into
    // the status bar. Taking the notice with exchange empties it, so the next run does not show it
    // again.
    connect(&AppRunner(), &TBackgroundRun::Finished, this, [this] {
        SetRunning(false);
        RunHandler(this, [this] { RefreshAfterRun(); });
        if (!m_sRunNotice.isEmpty())
            StatusBar1->showMessage(std::exchange(m_sRunNotice, QString()));
    });
}

// Locks or frees the controls that could change or delete a signal while a run works on it. The
// plot lies outside the side panel, so it and its menu actions are handled separately.
void TDataPropForm::SetRunning(bool running) {
    m_pSidePanel->setEnabled(!running);
    // Escape stops the run meanwhile (the main window's key).
    m_pEscape->setEnabled(!running);
    SignalPaintBox->SetFrozen(running);
    for (QAction* action : SignalPlot->MenuActions())
        action->setEnabled(!running);
    // A message from before the run would otherwise stay beside the run's own display.
    if (running)
        StatusBar1->clearMessage();
}

// Fills the window again after a run. A hidden window is skipped, since ShowWindow does the same
// work when it is next shown.
void TDataPropForm::RefreshAfterRun() {
    if (!isVisible())
        return;
    // The run may have made another signal current. The one selected in this window is made
    // current again if it still exists; otherwise FormActivate follows the session's choice.
    const std::string selected = SelectedName();
    if (!selected.empty() && AppSession().DataManager.FindSignal(selected) != nullptr)
        AppSession().DataManager.SetCurrent(selected);
    FormActivate();
}

// Starts `work` on the runner and returns at once. Afterwards `succeeded` runs if work returned
// true, and `failed`, if given, when it returned false; after an exception neither runs. As `work`
// runs beside the window thread, it must not touch widgets, while the other two may.
void TDataPropForm::RunInBackground(std::function<bool()> work, std::function<void()> succeeded,
                                    std::function<void()> failed) {
    // Shared by both lambdas because this function has returned long before the work sets the
    // result.
    auto ok = std::make_shared<bool>(false);
    AppRunner().Start([ok, work = std::move(work)] { *ok = work(); },
                      [this, ok, succeeded = std::move(succeeded),
                       failed = std::move(failed)](std::exception_ptr error) {
                          RunHandler(this, [&] {
                              if (error) {
                                  try {
                                      // Rethrowing is how the type of the stored exception is
                                      // found out. Anything but RunStopped passes this catch and
                                      // leaves the lambda into RunHandler.
                                      std::rethrow_exception(error);
                                  } catch (const RunStopped& stopped) {
                                      // A stop is no failure: its text waits for the Finished
                                      // handler, which shows it after the refresh.
                                      m_sRunNotice = QString::fromUtf8(stopped.what());
                                      return;
                                  }
                              }
                              // `succeeded` is called without a test, so callers must pass a
                              // function even when there is nothing to do, as WaveSaveButtonClick
                              // does.
                              if (*ok)
                                  succeeded();
                              else if (failed)
                                  failed();
                          });
                      });
}

// Brings the window to the front and fills it from the session. If the session is in use by a run,
// the window appears unfilled and RefreshAfterRun fills it at the end, as it is visible by then.
void TDataPropForm::ShowWindow() {
    show();
    raise();
    activateWindow();
    if (!AppRunner().SessionFree())
        return;
    RunHandler(this, [this] { FormActivate(); });
    // A run's !show: the worker waits, so the plot is drawn now, as the
    // signal is at this statement.
    if (AppRunner().Busy())
        SignalPaintBox->RenderNow();
}

// Other windows and scripts can change the signals, so the controls are read again each time this
// window becomes the active one.
void TDataPropForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && AppRunner().SessionFree())
        RunHandler(this, [this] { FormActivate(); });
}

// Applies edits when a watched field is left. The event itself goes on to the base class on every
// path, so the widgets still handle it.
bool TDataPropForm::eventFilter(QObject* watched, QEvent* event) {
    // While a run holds the session, edits must not be written into its signals.
    if (!AppRunner().SessionFree())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // Only a move of the focus inside the window is an exit: a message
        // box or a pop-up menu taking the focus is none.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return QWidget::eventFilter(watched, event);
        if (watched == SignalPropGrid)
            RunHandler(this, [this] { SignalPropGridExit(); });
        else if (watched == SignCntEdit)
            RunHandler(this, [this] { SignCntEditExit(); });
        else if (watched == SignValEdit)
            RunHandler(this, [this] { SignValEditExit(); });
    } else if (event->type() == QEvent::KeyPress && watched == SignValEdit) {
        // Return, or Enter on the keypad, stores the value without leaving the field.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            RunHandler(this, [this] { SignValEditExit(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Takes the raw bytes from the item data, not the shown text. The result is also empty when
// nothing is selected, so callers that must tell this from a signal with an empty name check the
// index themselves.
std::string TDataPropForm::SelectedName() const {
    const int index = DataComboBox->currentIndex();
    if (index < 0)
        return {};
    return DataComboBox->itemData(index).toByteArray().toStdString();
}

// Looks the block up by name at each call instead of keeping a pointer, because signals can be
// removed or renamed in between. Callers must expect null.
Block* TDataPropForm::CurrentBlock() const {
    if (DataComboBox->currentIndex() < 0)
        return nullptr;
    return AppSession().DataManager.FindBlock(SelectedName());
}

// The index from SignCntEdit, fitted to a signal of n samples. An empty signal has no valid index,
// so callers rule out n = 0 first.
int TDataPropForm::SelectedIndex(int n) const {
    return ClampIndex(CAtoi(S(SignCntEdit->text())), n);
}

// A cell that was never filled has no item and counts as empty text.
QString TDataPropForm::GridText(QTableWidget* grid, int row, int column) const {
    const QTableWidgetItem* item = grid->item(row, column);
    return item != nullptr ? item->text() : QString();
}

// Without the blocker, each value set would run SignalPropGridClick on a half-filled grid: with
// the new name in place and the old size still below it, the newly selected signal would be
// resized to the previous one's length.
void TDataPropForm::SetGridValue(int row, const QString& text) {
    const QSignalBlocker blocker(SignalPropGrid);
    SetCell(SignalPropGrid, row, 1, text);
}

// Needed after a change to the samples, the interval or the unit: the plot is told of the change,
// then the paint box is asked for a new drawing.
void TDataPropForm::InvalidatePlot() {
    SignalPlot->SignalChanged();
    SignalPaintBox->Invalidate();
}

// Fills the whole window again from the session; handlers that add, remove, rename or resize a
// signal end here.
void TDataPropForm::FormActivate() {
    // With no signal left a new one is added, so the window has something to show even after the
    // last one was deleted.
    if (AppSession().DataManager.GetNames().empty())
        AddNewSignal();
    {
        // Clearing and filling the box changes its index, and DataComboBoxChange would then make a
        // passing entry the session's current signal.
        const QSignalBlocker blocker(DataComboBox);
        DataComboBox->clear();
        // Stays -1 when the current name is not in the list; the box then shows no selection and
        // DataComboBoxChange returns early.
        int selected = -1;
        for (const auto& [name, signal] : AppSession().DataManager.Signals()) {
            if (name == AppSession().DataManager.GetCurrent())
                selected = DataComboBox->count();
            // The shown text and, as item data, the exact bytes that SelectedName returns.
            DataComboBox->addItem(Q(name), QByteArray::fromStdString(name));
        }
        DataComboBox->setCurrentIndex(selected);
    }
    // Called directly, since the blocker above kept back the box's own signal.
    DataComboBoxChange();
    FuncComboBoxChange();
    InvalidatePlot();
}

// Makes the selected signal the session's current one and copies its properties into the grid.
void TDataPropForm::DataComboBoxChange() {
    Block* b = CurrentBlock();
    if (b == nullptr)
        return;
    const std::string name = SelectedName();
    AppSession().DataManager.SetCurrent(name);
    SetGridValue(rowName, Q(name));
    SetGridValue(rowSize, QString::number(b->GetSize()));
    SetGridValue(rowUnit, Q(b->Unit()));
    SetGridValue(rowInterval, Q(FloatToStr(b->Interval())));
    InvalidatePlot();

    // The spinner counts in 16 bits; longer signals are navigated by typing.
    const int last = b->GetSize() - 1;
    // A signal of 32768 samples ends at index 32767 and still has the spinner; one sample more
    // hides and detaches it.
    const bool spin = last >= SHRT_MIN && last <= SHRT_MAX;
    CntEditUpDown->setVisible(spin);
    CntEditUpDown->SetAttached(spin);
    if (spin)
        CntEditUpDown->SetMax(last);
    // An index beyond the new signal moves to its end: 5000 becomes 1023 for a signal of 1024
    // samples. Setting the text updates PhysLabel through SignCntEditChange.
    if (CAtoi(S(SignCntEdit->text())) > last)
        SignCntEdit->setText(QString::number(last));
}

// Returns true when the signal was resized, which tells SignalPropGridClick to fill the window
// again.
bool TDataPropForm::ApplySize() {
    const std::string name = SelectedName();
    TBlock* signal = AppSession().DataManager.FindSignal(name);
    if (signal == nullptr)
        return false;
    const int n = StrToInt(S(GridText(SignalPropGrid, rowSize, 1)));
    // Comes before the range check, so an untouched cell of an empty signal raises no message.
    if (n == signal->GetBlock().GetSize())
        return false;
    if (n < 1) {
        // A signal needs a sample to be drawn, played or saved.
        SetGridValue(rowSize, QString::number(signal->GetBlock().GetSize()));
        // The old size is already back in the cell, so a further SignalPropGridClick finds equal
        // sizes and does not complain twice.
        ShowMessage("Illegal signal size");
        return false;
    }
    AppSession().DataManager.ResizeSignal(name, n);
    return true;
}

// Returns true when the signal was renamed. The index is tested as well as the name, because
// SelectedName is empty without a selection.
bool TDataPropForm::ApplyName() {
    const std::string old = SelectedName();
    if (DataComboBox->currentIndex() < 0 || AppSession().DataManager.FindSignal(old) == nullptr)
        return false;
    std::string name = S(GridText(SignalPropGrid, rowName, 1));
    if (name == old)
        return false;
    // A name already in use is changed to a free one, so two signals do not end up under one name.
    if (AppSession().DataManager.FindSignal(name) != nullptr)
        name = AppSession().DataManager.MakeUniqueName(name);
    AppSession().DataManager.RenameSignal(old, name);
    return true;
}

// Applies the grid's cells to the selected signal. It runs after each cell edit, when the grid
// loses the focus and before the window closes, so it has to do no harm when nothing was edited.
void TDataPropForm::SignalPropGridClick() {
    if (CurrentBlock() == nullptr)
        return;
    bool changed = ApplySize();
    // The name is tried when the size stayed the same; a resize leads to FormActivate, which
    // writes the whole grid anew.
    if (!changed)
        changed = ApplyName();
    // Looked up again because of the changes above. After a rename the box still holds the old
    // name, so no block is found, and the FormActivate below brings the box up to date.
    if (Block* b = CurrentBlock()) {
        // The cell shows 15 digits: reading back an untouched cell would
        // round the interval (1 / 44100 would become 2.26757369614512E-5).
        const std::string interval = S(GridText(SignalPropGrid, rowInterval, 1));
        // Compares the texts, not the numbers, so the interval is written when the user really
        // changed the cell.
        if (interval != FloatToStr(b->Interval()))
            b->Interval() = StrToFloat(interval);
        b->SetUnit(S(GridText(SignalPropGrid, rowUnit, 1)));
        // The rulers show the abscissa in the unit and interval.
        InvalidatePlot();
    }
    if (changed)
        FormActivate();
}

void TDataPropForm::SignalPropGridExit() {
    SignalPropGridClick();
}

// Hands the new block to the DataManager and keeps no pointer to it. The unique name lets several
// new signals stand side by side.
void TDataPropForm::AddNewSignal() {
    AppSession().DataManager.AddSignal(new TBlock(kNewSize, kNewInterval, "sec"),
                                       AppSession().DataManager.MakeUniqueName("data"));
}

void TDataPropForm::AddButtonClick() {
    AddNewSignal();
    FormActivate();
}

// Deleting the last signal does not leave an empty list, since FormActivate adds a new one.
void TDataPropForm::DelButtonClick() {
    if (DataComboBox->currentIndex() < 0)
        return;
    AppSession().DataManager.RemoveSignal(SelectedName());
    FormActivate();
}

// Applies pending grid edits, then hides the window; it is not destroyed and can be shown again.
void TDataPropForm::CancelButtonClick() {
    SignalPropGridExit();
    hide();
}

// Reports a missing function itself, so callers simply return on null.
TFuncBase* TDataPropForm::SelectedFunction() {
    const std::string name = S(FuncComboBox->currentText());
    TFuncBase* f = AppSession().FuncManager.FindFunction(name);
    if (f == nullptr)
        ShowMessage("Internal Error: '" + name + "' not found.");
    return f;
}

void TDataPropForm::ShowMessage(const std::string& text) {
    Dialogs().Message(this, QStringLiteral("Tondra"), Q(text));
}

// Shows the chosen function's parameters with their present values. The label "name (index)" is
// taken apart again by DoButtonClick, so a change to its form must be made in both places.
void TDataPropForm::FuncComboBoxChange() {
    TFuncBase* f = SelectedFunction();
    if (f == nullptr)
        return;
    ParamStringGrid->setRowCount(f->GetParamCount());
    int row = 0;
    for (const auto& [paramName, param] : f->Params()) {
        SetCell(ParamStringGrid, row, 0,
                Q(paramName + " (" + std::to_string(param->Index()) + ")"));
        SetCell(ParamStringGrid, row, 1, Q(param->AsText()));
        ++row;
    }
    StatusBar1->showMessage(Q(f->GetDescription()));
}

void TDataPropForm::DoButtonClick() {
    TFuncBase* f = SelectedFunction();
    if (f == nullptr)
        return;
    for (int row = 0; row < ParamStringGrid->rowCount(); ++row) {
        std::string label = S(GridText(ParamStringGrid, row, 0));
        // "n (0)" is cut at the bracket to "n " and trimmed to "n". A parameter name must
        // therefore contain no opening bracket.
        label = Trim(label.substr(0, label.find('(')));
        f->SetParam(label, S(GridText(ParamStringGrid, row, 1)));
    }
    // On success the window is filled again, as the function may have changed or added signals; on
    // failure the function's own message is shown.
    RunInBackground([f] { return f->Execute(); }, [this] { FormActivate(); },
                    [this, f] { ShowMessage(f->GetMessage()); });
}

// Shows where the typed index lies on the X axis: index 441 at an interval of 1 / 44100 sec reads
// 0.01 sec.
void TDataPropForm::SignCntEditChange() {
    const Block* b = CurrentBlock();
    if (b == nullptr)
        return;
    const int i = StrToInt(S(SignCntEdit->text()));
    PhysLabel->setText(Q(FormatG(b->Interval() * i) + " " + b->Unit()));
}

// Loads the selected sample into SignValEdit and moves the cross to it. setText also resets the
// field's modified flag, so SignValEditExit does not write this value back.
void TDataPropForm::SignCntEditExit() {
    const Block* b = CurrentBlock();
    if (b == nullptr || b->GetSize() == 0)
        return;
    SignValEdit->setText(Q(FloatToStr(b->At(SelectedIndex(b->GetSize())))));
    UpdateMarker(*b);
}

void TDataPropForm::CntEditUpDownClick() {
    SignCntEditExit();
}

// Stores a typed value while the index still names the sample it was meant for; after the step it
// would land on a neighbour.
void TDataPropForm::CntEditUpDownChanging() {
    SignValEditExit();
}

// Stores the value field into the selected sample, provided the user typed in it. An untouched
// field is left alone, because writing its rounded text back could alter the sample.
void TDataPropForm::SignValEditExit() {
    if (!SignValEdit->isModified())
        return;
    Block* b = CurrentBlock();
    if (b == nullptr || b->GetSize() == 0)
        return;
    b->At(SelectedIndex(b->GetSize())) = ToNumber(S(SignValEdit->text()));
    InvalidatePlot();
    // Return followed by leaving the field then stores the value once.
    SignValEdit->setModified(false);
}

// Gives the selected sample the value at the height of the last mouse press; that same press
// selected the sample.
void TDataPropForm::ChangeValueClick() {
    Block* b = CurrentBlock();
    if (b == nullptr || b->GetSize() == 0)
        return;
    b->At(SelectedIndex(b->GetSize())) = m_dCursorValue;
    InvalidatePlot();
}

void TDataPropForm::ClearSignalClick() {
    Block* b = CurrentBlock();
    if (b == nullptr)
        return;
    b->Fill(0.0, 0, -1);
    InvalidatePlot();
}

void TDataPropForm::ImpButtonClick() {
    const QString fileName = Dialogs().OpenFileName(this, OpenDialog1);
    if (fileName.isEmpty())
        return;
    // Looked up after the dialog has closed, because the window can get events while it is open.
    // The import then overwrites this block in place, and SetRunning keeps the user from deleting
    // it meanwhile.
    Block* b = CurrentBlock();
    if (b == nullptr)
        return;
    TRunControl* control = &AppSession().Control;
    RunInBackground([file = S(fileName), b, control] { return ImportWaveFile(file, *b, control); },
                    [this] { FormActivate(); });
}

void TDataPropForm::WaveLoadButtonClick() {
    const QString fileName = Dialogs().OpenFileName(this, OpenDialog1);
    if (fileName.isEmpty())
        return;
    // Unlike Import, loading does not need a selected signal: it works on the session's
    // DataManager instead of on one block.
    TSession& session = AppSession();
    RunInBackground(
        [file = S(fileName), &session] {
            return LoadWaveFile(session.DataManager, file, nullptr, &session.Control);
        },
        [this] { FormActivate(); });
}

void TDataPropForm::WaveSaveButtonClick() {
    const QString fileName = Dialogs().SaveFileName(this, SaveDialog1);
    if (fileName.isEmpty())
        return;
    const Block* b = CurrentBlock();
    if (b == nullptr)
        return;
    TRunControl* control = &AppSession().Control;
    // Saving leaves the signals as they are, so there is nothing to refresh afterwards.
    RunInBackground([file = S(fileName), b, control] { return SaveWaveFile(*b, file, control); },
                    [] {});
}

// Play and stop on one button: an existing player means that playback is on, and the press ends
// it.
void TDataPropForm::WavePlayButtonClick() {
    if (m_pPlayer) {
        StopPlayback();
        return;
    }
    const Block* b = CurrentBlock();
    if (b == nullptr)
        return;
    // A rate of 0 means that the block's interval cannot be turned into a sample rate.
    const int rate = BlockSampleRate(*b);
    if (b->GetSize() == 0 || rate == 0) {
        ShowMessage(b->GetSize() == 0 ? std::string("Can not play an empty signal")
                                      : "Can not play: the interval " + FormatG(b->Interval()) +
                                            " gives no sample rate");
        return;
    }
    m_pPlayer = std::make_unique<TWavePlayer>();
    connect(m_pPlayer.get(), &TWavePlayer::Done, this, [this](quint64 id) {
        // A player stopped by the user may still report; only the current
        // one counts.
        if (m_pPlayer && m_pPlayer->Id() == id)
            StopPlayback();
    });
    m_pPlayer->Wave().Allocate(b->GetSize());
    // An all-zero signal plays silence: the samples simply stay 0.
    m_pPlayer->Wave().FromBlock(*b, rate);
    if (!m_pPlayer->Play()) {
        // Copied before StopPlayback destroys the player that holds it.
        const std::string reason = S(m_pPlayer->FailureReason());
        StopPlayback();
        ShowMessage("No sound output is available (" + reason + ")");
        return;
    }
    WavePlayButton->setText(QStringLiteral("Sto&p"));
}

// Does nothing without a player, so the button, the Done handler and the destructor can call it
// without checking.
void TDataPropForm::StopPlayback() {
    if (!m_pPlayer)
        return;
    WavePlayButton->setText(QStringLiteral("&Play"));
    m_pPlayer->Stop();
    m_pPlayer.reset();
}

// The value range used by the last painting if that showed this signal, so that the cross and the
// mouse agree with the curve on the screen. Otherwise the range is worked out from the samples.
PlotRange TDataPropForm::ShownRange(const Block& b) const {
    if (!m_sPaintedName.empty() && m_sPaintedName == SelectedName())
        return m_PaintedRange;
    return AutoRange(b);
}

void TDataPropForm::SignalPaintBoxPaint(ICanvas& canvas) {
    const CanvasRect rect = SignalPaintBox->ClientRect();
    // A full painting wipes the old cross. Its place is forgotten first, or DrawMarker would draw
    // over a cross that is no longer there.
    m_iMarkX = m_iMarkY = -1;
    // Stays empty if the painting ends early below, and ShownRange then does not use an outdated
    // range.
    m_sPaintedName.clear();
    const Block* b = CurrentBlock();
    if (b == nullptr) {
        canvas.SetBrushColor(kWhite);
        canvas.FillRect(rect.left, rect.top, rect.right, rect.bottom);
        SignalPlot->DrawNothing();
        return;
    }
    if (PlotSampleCount(*b) < 2) {
        // Too short for a curve: the empty plot.
        DrawPlotFrame(canvas, rect, kGridCells, kGridCells);
        SignalPlot->DrawNothing();
        return;
    }
    const PlotRange range = SignalPlot->Draw(canvas, rect, *b);
    m_sPaintedName = SelectedName();
    m_PaintedRange = range;
    DrawMarker(canvas, rect, range, *b);
}

// Moves the cross to the selected sample. It expects m_iMarkX and m_iMarkY to tell what is on the
// canvas now, with -1 for no cross.
void TDataPropForm::DrawMarker(ICanvas& canvas, const CanvasRect& rect, PlotRange range,
                               const Block& b) {
    if (PlotSampleCount(b) < 2)
        return;
    // Drawing the cross a second time at its old place takes it away.
    if (m_iMarkX != -1 && m_iMarkY != -1)
        DrawCross(canvas, m_iMarkX, m_iMarkY);
    PlotPoint p;
    if (!SignalPlot->MarkerAt(b, CAtoi(S(SignCntEdit->text())), rect, PlotMargin(canvas), range,
                              p)) {
        // Zoomed away from the selected sample: no cross.
        m_iMarkX = m_iMarkY = -1;
        return;
    }
    m_iMarkX = p.x;
    m_iMarkY = p.y;
    DrawCross(canvas, p.x, p.y);
}

void TDataPropForm::UpdateMarker(const Block& b) {
    // Kept before DrawMarker overwrites the place: both the old and the new square have to reach
    // the screen.
    const QRect old = CrossRect(m_iMarkX, m_iMarkY);
    const bool drawn = SignalPaintBox->Draw([&](ICanvas& canvas) {
        DrawMarker(canvas, SignalPaintBox->ClientRect(), ShownRange(b), b);
    });
    if (drawn)
        SignalPaintBox->update(QRegion(old) + CrossRect(m_iMarkX, m_iMarkY));
}

// Selects the sample under the mouse and shows its value. It tests the session itself, as the plot
// is not part of the disabled side panel.
void TDataPropForm::SignalPaintBoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                                            int y) {
    if (!AppRunner().SessionFree())
        return;
    const Block* b = CurrentBlock();
    const int w = SignalPaintBox->width();
    if (b != nullptr && w > 0 && PlotSampleCount(*b) >= 1) {
        const int i = SignalPlot->IndexAt(*b, x, w);
        // Must come before UpdateMarker, which reads the index from this field.
        SignCntEdit->setText(QString::number(i));
        if (const QString reading = SignalPlot->Reading(*b, i); !reading.isEmpty())
            StatusBar1->showMessage(reading);
        SignValEdit->setText(Q(FloatToStr(b->At(i))));
        UpdateMarker(*b);
        // Moving the focus makes SignValEdit report its exit; its text was just set by code and is
        // not modified, so nothing is stored.
        SignCntEdit->setFocus();
        // Turns the height of the press into a value with the shown range and the plot's margin,
        // for Set Value.
        m_dCursorValue = ValueAt(y, SignalPaintBox->height(),
                                 PlotMargin(SignalPaintBox->TextHeight()), ShownRange(*b));
        ChangeValue->setText(Q("Assign " + FloatToStr(m_dCursorValue)));
        // A height on a magnitude scale is no sample value.
        ChangeValue->setEnabled(SignalPlot->Kind() == TPlotKind::pkSamples);
    }
    // The menu opens after the selection above, so its entries act on the sample just clicked.
    if (button == Qt::RightButton)
        PopupMenu->popup(SignalPaintBox->mapToGlobal(QPoint(x, y)));
}
