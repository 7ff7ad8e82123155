/*
 * Carries signals between the registry and the window's fields, both ways. FormActivate fills the
 * signal list and goes on through DataComboBoxChange to the property grid, the sample fields and
 * the plot; the click and exit handlers read the texts back, refuse what does not parse and write
 * the rest. An edit runs between BeginStep and CommitStep, with m_History told of it before a
 * value is overwritten. A library function runs through RunInBackground, whose callbacks end the
 * step. Handlers reached by focus, key or activation wait until the session is free.
 */
#include "ui/signal/TndrProp.h"

#include "eval/Evaluator.h"
#include "func/FuncBase.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "script/Session.h"
#include "signal/Block.h"
#include "signal/PlotDraw.h"
#include "signal/PlotSeries.h"
#include "ui/common/ErrorDisplay.h"
#include "ui/common/Forms.h"
#include "ui/common/RunPanel.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/TypedValues.h"
#include "ui/common/UpDown.h"
#include "ui/signal/PlotWidget.h"
#include "ui/signal/QtText.h"
#include "ui/signal/SignalPlot.h"
#include "ui/signal/WavePlayer.h"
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

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The rows of SignalPropGrid. They also index the labels in FormCreate, so both lists must keep
// the same order.
enum PropRow { rowName = 0, rowSize = 1, rowUnit = 2, rowInterval = 3 };

// A new signal: kNewSize zero samples of a second at 44100 Hz.
constexpr double kNewInterval = 1.0 / 44100;
// A refused value: its cell's background, the index field's text.
const QColor kRefusedColor(255, 205, 205);
const QColor kRefusedText(192, 0, 0);

// The lines of a "name\n"-per-line text.
QStringList Lines(const std::string& text) {
    // The newline after the last name yields an empty last piece: "a\nb\n" splits into "a", "b"
    // and "", and the "" is dropped.
    QStringList lines = Q(text).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Whether a function's parameter names a signal (Formula's expression is the
// one text parameter that does not).
bool NamesSignal(const std::string& paramName, const TParameter& param) {
    return param.Type() == ptStr && paramName != "expression";
}

// An existing item is kept and only its text replaced, so its colour, tooltip and data roles
// survive a refill of the grid.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (item == nullptr)
        grid->setItem(row, column, new QTableWidgetItem(text));
    else
        item->setText(text);
}

} // namespace

TDataPropForm::TDataPropForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("DataPropForm"));
    setWindowTitle(QStringLiteral("Signal properties"));
    resize(584, 460);
    CreateComponents();
    FormCreate();

    // Filling the list must not run FuncComboBoxChange for each index change; FormActivate calls
    // it when the window is refreshed.
    const QSignalBlocker blocker(FuncComboBox);
    // In alphabetical order, as a list of names is read.
    QStringList functions = Lines(AppSession().FuncManager.GetFunctionNames());
    functions.sort(Qt::CaseInsensitive);
    FuncComboBox->addItems(functions);
    FuncComboBox->setCurrentIndex(0);
}

TDataPropForm::~TDataPropForm() {
    StopPlayback();
}

void TDataPropForm::FormCreate() {
    // The grid's fixed labels.
    const QSignalBlocker blocker(SignalPropGrid);
    const char* const labels[] = {"Name", "Size", "Unit X", "Interval X"};
    for (int row = rowName; row <= rowInterval; ++row)
        SetCell(SignalPropGrid, row, 0, QString::fromLatin1(labels[row]));
}

void TDataPropForm::SetRunning(bool running) {
    m_pSidePanel->setEnabled(!running);
    // As the Close button, Ctrl+W waits for the run's end.
    m_pCloseKey->setEnabled(!running);
    SignalPaintBox->SetFrozen(running);
    for (QAction* action : SignalPlot->MenuActions())
        action->setEnabled(!running);
    // The loop has just enabled the menu actions without regard to the selection; this sets those
    // that depend on one again.
    if (!running)
        SignalPlot->UpdateSelectionActions();
    if (running)
        StatusBar1->clearMessage();
}

void TDataPropForm::RefreshAfterRun() {
    // A hidden window needs no refresh: ShowWindow runs FormActivate when it appears again.
    if (!isVisible())
        return;
    // Read before FormActivate clears the list. The run may have made another signal current, so
    // the one the user had selected is made current again if it still exists.
    const std::string selected = SelectedName();
    if (!selected.empty() && AppSession().DataManager.FindSignal(selected) != nullptr)
        AppSession().DataManager.SetCurrent(selected);
    FormActivate();
}

void TDataPropForm::RunInBackground(std::function<bool()> work, std::function<void()> succeeded,
                                    std::function<void()> failed) {
    // Both closures outlive this call, so they share the result on the heap: the worker writes it
    // and the completion reads it. It stays false when work throws.
    auto ok = std::make_shared<bool>(false);
    AppRunner().Start([ok, work = std::move(work)] { *ok = work(); },
                      [this, ok, succeeded = std::move(succeeded),
                       failed = std::move(failed)](std::exception_ptr error) {
                          RunHandler(this, [&] {
                              if (error) {
                                  try {
                                      // Rethrown to learn its type. A RunStopped ends here, with
                                      // the step committed; other errors pass on to RunHandler.
                                      // Neither callback runs in both cases.
                                      std::rethrow_exception(error);
                                  } catch (const RunStopped& stopped) {
                                      // What the run wrote before the stop
                                      // stays undoable.
                                      m_History.Commit(AppSession().DataManager);
                                      ShowUndoNotice();
                                      m_sRunNotice = QString::fromUtf8(stopped.what());
                                      return;
                                  }
                              }
                              if (*ok)
                                  succeeded();
                              else if (failed)
                                  failed();
                          });
                      });
}

void TDataPropForm::ShowWindow() {
    // Taken before show(), which makes the window visible: only a window that was hidden is fitted
    // to the screen, one already open stays where the user put it.
    const bool appears = !isVisible();
    show();
    // Once shown, the frame's size is known.
    if (appears)
        FitOnScreen(this);
    raise();
    activateWindow();
    // While a run holds the session the window only comes to the front; its contents must not be
    // read from the registry now.
    if (!AppRunner().SessionFree())
        return;
    RunHandler(this, [this] { FormActivate(); });
    // A run's !show: the worker waits, so the plot is drawn now, as the
    // signal is at this statement.
    if (AppRunner().Busy())
        SignalPaintBox->RenderNow();
}

void TDataPropForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The same event also arrives when the window loses the activation; only gaining it refreshes.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && AppRunner().SessionFree())
        RunHandler(this, [this] { FormActivate(); });
}

bool TDataPropForm::eventFilter(QObject* watched, QEvent* event) {
    // During a run the events still reach the controls, but no handler may touch the session.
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
    } else if (event->type() == QEvent::KeyPress &&
               (watched == SignValEdit || watched == SignCntEdit)) {
        // The key is not swallowed: after the handler the event goes on to the field as usual.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            RunHandler(this, [this, watched] {
                if (watched == SignValEdit)
                    SignValEditExit();
                else
                    SignCntEditExit();
            });
    }
    return QWidget::eventFilter(watched, event);
}

std::string TDataPropForm::SelectedName() const {
    const int index = DataComboBox->currentIndex();
    if (index < 0)
        return {};
    // The name comes from the item's data, stored as bytes by FormActivate, and not from the text
    // shown, so it matches the registry's key exactly.
    return DataComboBox->itemData(index).toByteArray().toStdString();
}

Block* TDataPropForm::CurrentBlock() const {
    // SelectedName returns an empty string both for no selection and for an empty name; the index
    // tells them apart.
    if (DataComboBox->currentIndex() < 0)
        return nullptr;
    return AppSession().DataManager.FindBlock(SelectedName());
}

int TDataPropForm::SelectedIndex(int n) const {
    int i = 0;
    std::string message;
    // In a signal of 1024 samples, 3000 gives 1023. Callers must test for -1 before they use the
    // result as an index.
    return ReadWholeNumber(S(SignCntEdit->text()), i, message) ? ClampIndex(i, n) : -1;
}

void TDataPropForm::MarkCell(QTableWidget* grid, int row, const std::string& message) {
    QTableWidgetItem* item = grid->item(row, 1);
    if (item == nullptr)
        return;
    // Changing an item's colour or tooltip makes the grid report a changed cell, as an edit would;
    // the blocker keeps that from the handlers.
    const QSignalBlocker blocker(grid);
    if (message.empty()) {
        // An invalid QVariant takes the role away, so the cell returns to the grid's own
        // background instead of a fixed colour.
        item->setData(Qt::BackgroundRole, QVariant());
        item->setData(Qt::ToolTipRole, QVariant());
        return;
    }
    item->setBackground(kRefusedColor);
    item->setToolTip(Q(message));
    StatusBar1->showMessage(grid->item(row, 0) != nullptr
                                ? grid->item(row, 0)->text() + QStringLiteral(": ") + Q(message)
                                : Q(message));
}

QString TDataPropForm::GridText(QTableWidget* grid, int row, int column) const {
    const QTableWidgetItem* item = grid->item(row, column);
    return item != nullptr ? item->text() : QString();
}

void TDataPropForm::SetGridValue(int row, const QString& text) {
    const QSignalBlocker blocker(SignalPropGrid);
    SetCell(SignalPropGrid, row, 1, text);
}

void TDataPropForm::InvalidatePlot() {
    SignalPlot->SignalChanged();
    SignalPaintBox->Invalidate();
}

void TDataPropForm::FormActivate() {
    // No undo step is open here, unlike in AddButtonClick. Deleting the last signal therefore
    // commits its own step first, and a fresh signal then takes its place.
    if (AppSession().DataManager.GetNames().empty())
        AddNewSignal();
    {
        // Without the blocker, clear() and the first addItem() would change the index and run
        // DataComboBoxChange, which sets the very current signal the loop compares with.
        const QSignalBlocker blocker(DataComboBox);
        DataComboBox->clear();
        // Stays -1 when the registry's current name matches no signal; DataComboBoxChange then
        // finds no block and leaves the fields as they are.
        int selected = -1;
        for (const auto& [name, signal] : AppSession().DataManager.Signals()) {
            if (name == AppSession().DataManager.GetCurrent())
                selected = DataComboBox->count();
            DataComboBox->addItem(Q(name), QByteArray::fromStdString(name));
        }
        DataComboBox->setCurrentIndex(selected);
    }
    // Called by hand because the blocker held the signal back. It comes before FuncComboBoxChange,
    // which may offer the selected signal as a target.
    DataComboBoxChange();
    FuncComboBoxChange();
    InvalidatePlot();
}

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
    // A signal of 32768 samples has the last index 32767 and keeps the spinner; one sample more
    // hides it. An empty signal gives -1, which is still in range.
    const bool spin = last >= SHRT_MIN && last <= SHRT_MAX;
    CntEditUpDown->setVisible(spin);
    CntEditUpDown->SetAttached(spin);
    if (spin)
        CntEditUpDown->SetMax(last);
    // The selection is settled before the sample fields are refreshed, since it may belong to
    // another signal or reach past the end of this one.
    KeepSelection(*b);
    RefreshSample(*b);
}

void TDataPropForm::RefreshSample(const Block& b) {
    // The index stays where the user put it while this signal has that
    // sample; otherwise it moves to the nearest one.
    const int i = SelectedIndex(b.GetSize());
    // Written only when the number differs from the text, so a valid index is left as typed; 5000
    // in a signal of 1024 samples becomes 1023.
    if (i >= 0 && QString::number(i) != SignCntEdit->text().trimmed())
        SignCntEdit->setText(QString::number(i));
    // Called even if the text stayed the same: the interval, unit or size may have changed, and
    // with them the time beside the index.
    SignCntEditChange();
    if (i >= 0 && b.GetSize() > 0) {
        SignValEdit->setText(SignalPlot->ValueText(b, i));
        // Marks the text as the program's own, so that SignValEditExit does not write the
        // displayed value back into the sample.
        SignValEdit->setModified(false);
        // Only a reading already on display is renewed; any other message in the status bar, such
        // as a function's description, is left alone.
        if (m_bReadingShown) {
            const QString reading = SignalPlot->Reading(b, i);
            if (reading.isEmpty())
                StatusBar1->clearMessage();
            else
                StatusBar1->showMessage(reading);
            m_bReadingShown = !reading.isEmpty();
        }
    }
}

bool TDataPropForm::ApplySize() {
    const std::string name = SelectedName();
    TBlock* signal = AppSession().DataManager.FindSignal(name);
    if (signal == nullptr)
        return false;
    int n = 0;
    std::string message;
    if (!ReadWholeNumber(S(GridText(SignalPropGrid, rowSize, 1)), n, message)) {
        MarkCell(SignalPropGrid, rowSize, message);
        return false;
    }
    MarkCell(SignalPropGrid, rowSize, {});
    // True is returned only for a real change. An equal size opens no step, so leaving the grid
    // untouched adds nothing to the history.
    if (n == signal->GetBlock().GetSize())
        return false;
    if (n < 1) {
        // A signal needs a sample to be drawn, played or saved.
        SetGridValue(rowSize, QString::number(signal->GetBlock().GetSize()));
        ShowMessage("Illegal signal size");
        return false;
    }
    BeginStep("Size of " + name);
    m_History.Resize(AppSession().DataManager, name, n);
    CommitStep();
    return true;
}

bool TDataPropForm::ApplyName() {
    const std::string old = SelectedName();
    if (DataComboBox->currentIndex() < 0 || AppSession().DataManager.FindSignal(old) == nullptr)
        return false;
    std::string name = S(GridText(SignalPropGrid, rowName, 1));
    if (name == old)
        return false;
    // A name already in use is made unique instead of being refused. The signal's own name cannot
    // get here, as it returned above.
    if (AppSession().DataManager.FindSignal(name) != nullptr)
        name = AppSession().DataManager.MakeUniqueName(name);
    BeginStep("Rename " + old + " to " + name);
    m_History.Rename(AppSession().DataManager, old, name);
    CommitStep();
    return true;
}

void TDataPropForm::SignalPropGridClick() {
    if (CurrentBlock() == nullptr)
        return;
    bool changed = ApplySize();
    if (!changed)
        changed = ApplyName();
    if (Block* b = CurrentBlock()) {
        // The cell shows 15 digits: reading back an untouched cell would
        // round the interval (1 / 44100 would become 2.26757369614512E-5).
        const std::string interval = S(GridText(SignalPropGrid, rowInterval, 1));
        const std::string unit = S(GridText(SignalPropGrid, rowUnit, 1));
        // The old values decide at the end whether the step is kept: it is opened before it is
        // known if anything changes, and abandoned if interval and unit come out the same.
        const double before = b->Interval();
        const std::string unitBefore = b->Unit();
        BeginStep("Properties of " + SelectedName());
        m_History.KeepAttributes(AppSession().DataManager, SelectedName());
        if (interval != FloatToStr(b->Interval()))
            ApplyInterval(*b, interval);
        b->SetUnit(unit);
        if (b->Interval() != before || b->Unit() != unitBefore)
            CommitStep();
        else
            m_History.Abandon();
        // The rulers show the abscissa in the unit and interval.
        InvalidatePlot();
    }
    if (changed)
        FormActivate();
}

void TDataPropForm::ApplyInterval(Block& b, const std::string& text) {
    double interval = 0.0;
    std::string message;
    if (!ReadExpression(AppSession(), text, interval, message)) {
        MarkCell(SignalPropGrid, rowInterval, message);
        return;
    }
    // Written as a negation so that NaN, for which every comparison is false, is refused too;
    // isfinite then refuses infinity.
    if (!(interval > 0.0) || !std::isfinite(interval)) {
        MarkCell(SignalPropGrid, rowInterval, "The interval must be greater than 0");
        return;
    }
    MarkCell(SignalPropGrid, rowInterval, {});
    b.Interval() = interval;
    // The expression is replaced by its value. The next pass then finds the cell equal to
    // FloatToStr of the interval and does not parse it again, which would round it.
    SetGridValue(rowInterval, Q(FloatToStr(interval)));
}

void TDataPropForm::SignalPropGridExit() {
    SignalPropGridClick();
}

void TDataPropForm::AddNewSignal() {
    // With 1024 samples at 1/44100 s the new signal lasts about 23 ms. The name is made unique, so
    // an existing "data" is not touched.
    AppSession().DataManager.AddSignal(new TBlock(kNewSize, kNewInterval, "sec"),
                                       AppSession().DataManager.MakeUniqueName("data"));
}

void TDataPropForm::AddButtonClick() {
    BeginStep("Add");
    AddNewSignal();
    CommitStep();
    FormActivate();
}

void TDataPropForm::DelButtonClick() {
    if (DataComboBox->currentIndex() < 0)
        return;
    const std::string name = SelectedName();
    if (AppSession().DataManager.FindSignal(name) == nullptr)
        return;
    // The step is named and opened only after the signal was found, so a click without a valid
    // selection leaves no empty step behind.
    BeginStep("Delete " + name);
    m_History.Delete(AppSession().DataManager, name);
    CommitStep();
    FormActivate();
}

void TDataPropForm::CancelButtonClick() {
    // Despite the button's name, edits still standing in the grid are applied before the window
    // hides.
    SignalPropGridExit();
    hide();
}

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

void TDataPropForm::FuncComboBoxChange() {
    TFuncBase* f = SelectedFunction();
    if (f == nullptr)
        return;
    // The rows in the order a script gives the parameters.
    std::vector<std::pair<std::string, const TParameter*>> ordered;
    // The pointers refer to the function's own parameters and serve only within this call.
    for (const auto& [paramName, param] : f->Params())
        ordered.emplace_back(paramName, param.get());
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.second->Index() < b.second->Index(); });
    ParamStringGrid->setRowCount(static_cast<int>(ordered.size()));
    int row = 0;
    for (const auto& [paramName, param] : ordered) {
        SetCell(ParamStringGrid, row, 0,
                Q(paramName + " (" + std::to_string(param->Index()) + ")"));
        // A target that names no signal would only fail: the signal shown
        // is offered instead.
        const bool noTarget = paramName == "target" &&
                              AppSession().DataManager.FindSignal(param->GetStr()) == nullptr &&
                              CurrentBlock() != nullptr;
        SetCell(ParamStringGrid, row, 1, Q(noTarget ? SelectedName() : param->AsText()));
        // SetCell has just made sure that the item exists, so item() is not null here.
        ParamStringGrid->item(row, 1)->setData(kSignalNameRole, NamesSignal(paramName, *param));
        ++row;
    }
    StatusBar1->showMessage(Q(f->GetDescription()));
    // Comes after the rows are filled, so that the plot's selection replaces the stored values of
    // "first" and "last".
    ApplySelectionToGrid();
}

void TDataPropForm::DoButtonClick() {
    TFuncBase* f = SelectedFunction();
    if (f == nullptr)
        return;
    // Every value is read as the script would read it before any is set:
    // one that the script would refuse stops Exec, marked in its cell.
    std::vector<std::pair<TParameter*, TParameter>> values;
    for (int row = 0; row < ParamStringGrid->rowCount(); ++row) {
        std::string label = S(GridText(ParamStringGrid, row, 0));
        // Undoes the label made in FuncComboBoxChange: "first (2)" is cut at the parenthesis and
        // trimmed to "first".
        label = Trim(label.substr(0, label.find('(')));
        TParameter* param = f->GetParam(label);
        if (param == nullptr) {
            f->SetParam(label, S(GridText(ParamStringGrid, row, 1)));
            continue;
        }
        // The text is read into a copy, which has the parameter's type; a refusal in this row or a
        // later one leaves the function's own parameter as it was.
        TParameter value = *param;
        std::string message;
        if (!ReadParameter(AppSession(), value, S(GridText(ParamStringGrid, row, 1)), message)) {
            MarkCell(ParamStringGrid, row, message);
            ParamStringGrid->setCurrentCell(row, 1);
            return;
        }
        MarkCell(ParamStringGrid, row, {});
        values.emplace_back(param, value);
    }
    for (auto& [param, value] : values)
        *param = value;
    // The step keeps what the function changes as it changes it.
    BeginStep("Exec " + f->GetName());
    // Execute reports failure by returning false: the step is then abandoned and the function's
    // message shown. A stopped run is different, as RunInBackground commits what it wrote.
    RunInBackground([f] { return f->Execute(); },
                    [this] {
                        CommitStep();
                        FormActivate();
                    },
                    [this, f] {
                        m_History.Abandon();
                        ShowMessage(f->GetMessage());
                    });
}

void TDataPropForm::SignCntEditChange() {
    const Block* b = CurrentBlock();
    if (b == nullptr)
        return;
    // Checked as it is typed, shown beside it: applied on Enter or on
    // leaving the field.
    int i = 0;
    std::string message;
    QPalette palette = SignCntEdit->palette();
    // The normal colour is set first, so that the red of a refused text goes away as soon as the
    // text is valid again.
    palette.setColor(QPalette::Text, QWidget::palette().color(QPalette::Text));
    if (!ReadWholeNumber(S(SignCntEdit->text()), i, message)) {
        PhysLabel->setText(Q(message));
        palette.setColor(QPalette::Text, kRefusedText);
    } else if (i < 0 || i >= b->GetSize()) {
        // In a signal of 1024 samples, typing 1024 shows "No sample 1024: 0 to 1023". The text
        // itself stays until the field is left.
        PhysLabel->setText(QStringLiteral("No sample %1: 0 to %2").arg(i).arg(b->GetSize() - 1));
        palette.setColor(QPalette::Text, kRefusedText);
    } else if (ShowsSplitLayout(*b, SignalPlot->Kind())) {
        // A sample of a split spectrum is one part of one bin.
        const TSplitSample part = SplitSample(i, b->GetSize());
        // The position is the bin's, not the sample's: i counts real and imaginary parts
        // separately, so interval times i would be wrong here.
        PhysLabel->setText(Q(std::string(part.imaginary ? "Im" : "Re") + " of bin " +
                             std::to_string(part.bin) + ": " +
                             TimeText(*b, b->Interval() * part.bin)));
    } else {
        PhysLabel->setText(Q(TimeText(*b, b->Interval() * i)));
    }
    SignCntEdit->setPalette(palette);
    PhysLabel->setToolTip(PhysLabel->text());
}

void TDataPropForm::SignCntEditExit() {
    const Block* b = CurrentBlock();
    if (b == nullptr || b->GetSize() == 0)
        return;
    // Past either end: the nearest sample.
    const int i = SelectedIndex(b->GetSize());
    // A text that is no whole number stays in the field with its message beside it; value and
    // marker keep their last state.
    if (i < 0)
        return;
    if (QString::number(i) != SignCntEdit->text().trimmed())
        SignCntEdit->setText(QString::number(i));
    SignValEdit->setText(SignalPlot->ValueText(*b, i));
    SignValEdit->setModified(false);
    UpdateMarker(*b);
}

void TDataPropForm::CntEditUpDownClick() {
    SignCntEditExit();
}

void TDataPropForm::CntEditUpDownChanging() {
    // A value typed but not yet applied belongs to the index still in SignCntEdit, so it is
    // written before the spinner moves on.
    SignValEditExit();
}

void TDataPropForm::SignValEditExit() {
    // The field shows a formatted value; writing it back without an edit could round the sample
    // and would add an undo step.
    if (!SignValEdit->isModified())
        return;
    Block* b = CurrentBlock();
    if (b == nullptr || b->GetSize() == 0)
        return;
    const int i = SelectedIndex(b->GetSize());
    if (i < 0)
        return;
    double value = 0.0;
    std::string message;
    // A refusal returns before any step is opened. The field keeps its text and stays modified, so
    // the next Enter or exit tries it again.
    if (!ReadExpression(AppSession(), S(SignValEdit->text()), value, message)) {
        StatusBar1->showMessage(Q("Value: " + message));
        return;
    }
    BeginStep("Value of sample " + std::to_string(i));
    // The history has to keep the old value before the assignment below overwrites it; only this
    // one sample is kept, not the whole signal.
    m_History.KeepSample(AppSession().DataManager, SelectedName(), i);
    b->At(i) = value;
    CommitStep();
    InvalidatePlot();
    SignValEdit->setText(SignalPlot->ValueText(*b, i));
    // After Enter the field counts as unmodified, so leaving it afterwards does not write the
    // value a second time.
    SignValEdit->setModified(false);
}

void TDataPropForm::ChangeValueClick() {
    Block* b = CurrentBlock();
    if (b == nullptr || b->GetSize() == 0)
        return;
    const int i = SelectedIndex(b->GetSize());
    if (i < 0)
        return;
    // The two halves come from different places: the sample is the one in SignCntEdit, the value
    // is the height of the last mouse press in the plot.
    BeginStep("Value of sample " + std::to_string(i));
    m_History.KeepSample(AppSession().DataManager, SelectedName(), i);
    b->At(i) = m_dCursorValue;
    CommitStep();
    InvalidatePlot();
    // Unlike SignValEditExit, which only rewrites its own field, this also renews the index, the
    // time and a shown reading.
    RefreshSample(*b);
}

void TDataPropForm::ClearSignalClick() {
    Block* b = CurrentBlock();
    if (b == nullptr)
        return;
    BeginStep("Clear Signal " + SelectedName());
    m_History.Clear(AppSession().DataManager, SelectedName());
    CommitStep();
    InvalidatePlot();
    // The block is looked up again, because b was fetched before the history worked on the signal.
    RefreshSample(*CurrentBlock());
}
