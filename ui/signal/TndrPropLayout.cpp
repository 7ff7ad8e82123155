// The signal properties window's controls and their places: the plot on the
// left, the side panel with the signal's grid, the function row and grid,
// the sample fields and the wave buttons, the status bar and the plot's
// pop-up menu; and which handler each control's events reach.
#include "ui/signal/TndrProp.h"

#include "ui/common/ErrorDisplay.h"
#include "ui/common/Forms.h"
#include "ui/common/RunPanel.h"
#include "ui/common/UpDown.h"
#include "ui/signal/PlotWidget.h"
#include "ui/signal/SignalPlot.h"
#include "ui/signal/SignalViews.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace {

// The side panel in a scroll area: on a screen too low for the whole panel
// (a large scale factor) it scrolls, so that the window still fits.
QScrollArea* ScrollingPanel(QWidget* panel, QWidget* parent) {
    // The area takes ownership of the panel and, being resizable, stretches it to its own width.
    // With the horizontal scroll bar off, anything wider than the area would be out of reach, so
    // the minimum width counts the vertical bar in: a 210-pixel panel and a 16-pixel bar make 226.
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setWidget(panel);
    area->setMinimumWidth(panel->minimumWidth() + area->verticalScrollBar()->sizeHint().width());
    return area;
}

// Shows a cell's whole text as its tooltip, however narrow its column, or
// why its value was refused.
class TWholeTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Returning true tells the view that the event is dealt with. The inherited handling would
    // show only the tooltip role's text, so a cut cell without a refusal would have no tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // The tooltip role holds the reason for a refusal and goes before the cell's own text,
        // which is used only when that role is empty.
        const QString refused = index.data(Qt::ToolTipRole).toString();
        const QString text = refused.isEmpty() ? index.data(Qt::DisplayRole).toString() : refused;
        // An empty cell has to hide the tip actively, or the one of the cell just left could stay
        // up. A shown tip is tied to the cell's rectangle and goes when the mouse leaves it.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), text, view->viewport(), view->visualRect(index));
        return true;
    }
};

// The parameter grid's cells: one that names a signal is edited in an
// editable combo box that offers the signals of the window's list; a name
// typed into it is taken as it stands. The cell gets the text when the
// editor closes (Enter, a click elsewhere), as every cell does.
class TParamCellDelegate : public TWholeTextDelegate {
public:
    // The combo box is only read, at the time an editor opens, so each picker offers the list as
    // it then stands. It must live as long as the delegate; here both belong to the side panel.
    TParamCellDelegate(const QComboBox* signalNames, QObject* parent)
        : TWholeTextDelegate(parent), m_pSignalNames(signalNames) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The cell's own data decides, not its row or column, so the rows may change with the
        // function as long as the flag is set on the right cells.
        if (!index.data(TDataPropForm::kSignalNameRole).toBool())
            return TWholeTextDelegate::createEditor(parent, option, index);
        auto* picker = new QComboBox(parent);
        picker->setObjectName(QStringLiteral("SignalPicker"));
        picker->setEditable(true);
        // Without NoInsert, Enter would add the typed name to the picker's list.
        picker->setInsertPolicy(QComboBox::NoInsert);
        // Filling the list makes its first entry current. The view calls setEditorData straight
        // after this, which puts the cell's text in its place; otherwise opening and closing an
        // editor would write the first signal's name into the cell.
        for (int i = 0; i < m_pSignalNames->count(); ++i)
            picker->addItem(m_pSignalNames->itemText(i));
        return picker;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The kind of editor shows which way createEditor went. In an editable combo box
        // setCurrentText fills the text field even when the list has no such entry, so a name
        // unknown to the window is kept.
        if (auto* picker = qobject_cast<QComboBox*>(editor))
            picker->setCurrentText(index.data(Qt::EditRole).toString());
        else
            TWholeTextDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // Takes the text, not the selected entry: a typed name that matches no entry has no index
        // of its own.
        if (auto* picker = qobject_cast<QComboBox*>(editor))
            model->setData(index, picker->currentText(), Qt::EditRole);
        else
            TWholeTextDelegate::setModelData(editor, model, index);
    }

private:
    // Not owned.
    const QComboBox* m_pSignalNames;
};

// Both grids have two columns: the first gets its width from the caller, the last takes the rest.
// Rows are as high as their contents, and word wrap is off so that a long text is elided instead
// of making its row taller.
QTableWidget* NewGrid(int rows, QWidget* parent) {
    auto* grid = new QTableWidget(rows, 2, parent);
    // A view does not own its delegate; the grid as parent is what deletes it.
    grid->setItemDelegate(new TWholeTextDelegate(grid));
    // A narrow column keeps both ends of a number, the exponent included.
    grid->setTextElideMode(Qt::ElideMiddle);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // One click, or moving to a cell with the keys, opens its editor.
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->setWordWrap(false);
    return grid;
}

} // namespace

// The order matters. The parameter delegate needs DataComboBox, the views need the plot, the menus
// need both plot and views, and naming and connecting need every control to exist. Connecting
// comes last, so that the initial texts and settings reach no handler.
void TDataPropForm::CreateComponents() {
    SignalPlot = new TSignalPlot(this);
    SignalPaintBox = SignalPlot->PaintBox;
    SignalPaintBox->setObjectName(QStringLiteral("SignalPaintBox"));
    SignalPaintBox->setMinimumSize(120, 100);
    // A click in the plot gives it the keyboard, so that its keys (Home)
    // work after it.
    SignalPaintBox->setFocusPolicy(Qt::ClickFocus);
    SignalPaintBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The same handler paints the screen and saved pictures; it asks the paint box which of the
    // two it is doing.
    SignalPaintBox->OnPaint = [this](ICanvas& canvas) {
        RunHandler(this, [&] { SignalPaintBoxPaint(canvas); });
    };
    // The pop-up menu is opened from this handler too, after it has moved the selection, so the
    // menu's entries fit the place that was pressed.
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
    // The letters after the ampersands are Alt keys and must differ throughout the window, the
    // Edit menu included: S, A, D, I, F, X, W, C and E are taken. A label passes its key on to its
    // buddy.
    auto* signalLabel = new QLabel(QStringLiteral("&Signal"), panel);
    DataComboBox = new QComboBox(panel);
    DataComboBox->setEditable(false);
    signalLabel->setBuddy(DataComboBox);
    signalRow->addWidget(signalLabel);
    signalRow->addWidget(DataComboBox, 1);
    side->addLayout(signalRow);

    SignalPropGrid = NewGrid(4, panel);
    // Room for four rows of one and a half text lines each, plus 12 pixels. The division comes
    // last to keep the half: a 15-pixel font gives 4 * 15 * 3 / 2 + 12 = 102. The 4 must match the
    // row count given to NewGrid.
    SignalPropGrid->setFixedHeight(4 * SignalPropGrid->fontMetrics().height() * 3 / 2 + 12);
    SignalPropGrid->setColumnWidth(0, 70);
    // The window sees the grid's events before the grid does, as it does those of the two sample
    // fields below.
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

    // Starts without rows, and is the only item in the panel's column with a stretch, so it gets
    // the height that the others leave.
    ParamStringGrid = NewGrid(0, panel);
    // Takes the place of the delegate that NewGrid set; that one stays a child of the grid and is
    // deleted with it.
    ParamStringGrid->setItemDelegate(new TParamCellDelegate(DataComboBox, ParamStringGrid));
    ParamStringGrid->setColumnWidth(0, 100);
    side->addWidget(ParamStringGrid, 1);

    auto* indexRow = new QHBoxLayout;
    SignCntEdit = new QLineEdit(QStringLiteral("0"), panel);
    SignCntEdit->installEventFilter(this);
    CntEditUpDown = new TUpDown(SignCntEdit, 0, kNewSize - 1, 0, panel);
    PhysLabel = new QLabel(QStringLiteral("--"), panel);
    // A long message is cut, not given room taken from the index field.
    PhysLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
    // A permanent widget stays visible while showMessage puts a temporary text in the bar.
    StatusBar1->addPermanentWidget(RunPanel);

    // The views get a function to ask for the current block, not a pointer to it: the selected
    // signal can change or be missing at any time after this.
    SignalViews = new TSignalViews(
        SignalPlot, [this] { return CurrentBlock(); }, this);
    // Has to follow the views, whose ViewMenu it adds. The bar is returned because the outer
    // layout, made below, is what places it.
    QMenuBar* menus = CreatePopupMenu();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // The plot and the panel share the width 3 to 1, within the panel's minimum. At 1200 pixels
    // the panel gets about 300; at 600 a quarter would be 150, so the panel keeps its minimum and
    // the plot gets the rest.
    body->addWidget(SignalViews, 3);
    body->addWidget(ScrollingPanel(panel, this), 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setMenuBar(menus);
    outer->addLayout(body, 1);
    outer->addWidget(StatusBar1);

    NameComponents();
    ConnectComponents();
}

QMenuBar* TDataPropForm::CreatePopupMenu() {
    PopupMenu = new QMenu(this);
    // This caption lasts until the first press on a signal in the plot. SignalPaintBoxMouseDown
    // then names the value at that height, and disables the entry in views that do not show
    // samples.
    ChangeValue = PopupMenu->addAction(QStringLiteral("Set Value"));
    ClearSignal = PopupMenu->addAction(QStringLiteral("Clear Signal"));
    UndoAction = PopupMenu->addAction(QStringLiteral("Undo"));
    UndoAction->setShortcut(QKeySequence::Undo);
    UndoAction->setShortcutContext(Qt::WindowShortcut);
    // Nothing is recorded yet. From the first step on, ShowUndoNotice sets the state and caption
    // of both actions.
    UndoAction->setEnabled(false);
    RedoAction = PopupMenu->addAction(QStringLiteral("Redo"));
    // Fixed, not the platform's standard redo key, since UndoClick's status message names
    // Ctrl+Shift+Z.
    RedoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    RedoAction->setShortcutContext(Qt::WindowShortcut);
    RedoAction->setEnabled(false);
    // The shortcuts work without the menu open.
    addAction(UndoAction);
    addAction(RedoAction);
    PopupMenu->addSeparator();
    PopupMenu->addActions(SignalPlot->MenuActions());
    PopupMenu->addMenu(SignalViews->ViewMenu);
    // The Edit menu names the steps that Undo and Redo would take.
    auto* menus = new QMenuBar(this);
    QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
    // These are the same action objects as in the pop-up menu, so one change of caption or state
    // shows in both places, and the shortcuts stay unambiguous.
    edit->addAction(UndoAction);
    edit->addAction(RedoAction);
    return menus;
}

void TDataPropForm::NameComponents() {
    // The names make the controls findable with findChild. Each pointer is used unchecked, so a
    // control added here must have been created before this call.
    const std::pair<QObject*, const char*> named[] = {{DataComboBox, "DataComboBox"},
                                                      {SignalPropGrid, "SignalPropGrid"},
                                                      {AddButton, "AddButton"},
                                                      {DelButton, "DelButton"},
                                                      {ImpButton, "ImpButton"},
                                                      {FuncComboBox, "FuncComboBox"},
                                                      {DoButton, "DoButton"},
                                                      {ParamStringGrid, "ParamStringGrid"},
                                                      {SignCntEdit, "SignCntEdit"},
                                                      {CntEditUpDown, "CntEditUpDown"},
                                                      {PhysLabel, "PhysLabel"},
                                                      {SignValEdit, "SignValEdit"},
                                                      {CancelButton, "CancelButton"},
                                                      {WaveGroupBox, "WaveGroupBox"},
                                                      {WavePlayButton, "WavePlayButton"},
                                                      {WaveLoadButton, "WaveLoadButton"},
                                                      {WaveSaveButton, "WaveSaveButton"},
                                                      {StatusBar1, "StatusBar1"},
                                                      {RunPanel, "RunPanel"},
                                                      {PopupMenu, "PopupMenu"},
                                                      {ChangeValue, "ChangeValue"},
                                                      {ClearSignal, "ClearSignal"},
                                                      {UndoAction, "UndoAction"},
                                                      {RedoAction, "RedoAction"}};
    for (const auto& [control, name] : named)
        control->setObjectName(QLatin1String(name));
}

void TDataPropForm::ConnectComponents() {
    // Wraps a handler without parameters so that it fits signals with different arguments, which
    // Qt then drops. The method pointer is captured by value because the connection outlives this
    // function.
    auto handle = [this](void (TDataPropForm::*slot)()) {
        return [this, slot] { RunHandler(this, [&] { (this->*slot)(); }); };
    };
    // This signal, like itemChanged and textChanged below, is also sent when code makes the
    // change, so filling these controls runs their handlers unless the signals are blocked.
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
    // The press handler in the plot sets this text, so SignCntEditChange runs inside it, before
    // the reading and the value are shown. Setting the same text again sends nothing.
    connect(SignCntEdit, &QLineEdit::textChanged, this, handle(&TDataPropForm::SignCntEditChange));
    connect(CntEditUpDown, &TUpDown::Changing, this, handle(&TDataPropForm::CntEditUpDownChanging));
    connect(CntEditUpDown, &TUpDown::Clicked, this, handle(&TDataPropForm::CntEditUpDownClick));
    connect(CancelButton, &QPushButton::clicked, this, handle(&TDataPropForm::CancelButtonClick));
    // Ctrl+W closes the window; Escape is left to the cell editors and pop-ups.
    m_pCloseKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(m_pCloseKey, &QShortcut::activated, this, handle(&TDataPropForm::CancelButtonClick));
    connect(WavePlayButton, &QPushButton::clicked, this,
            handle(&TDataPropForm::WavePlayButtonClick));
    connect(WaveLoadButton, &QPushButton::clicked, this,
            handle(&TDataPropForm::WaveLoadButtonClick));
    connect(WaveSaveButton, &QPushButton::clicked, this,
            handle(&TDataPropForm::WaveSaveButtonClick));
    connect(ChangeValue, &QAction::triggered, this, handle(&TDataPropForm::ChangeValueClick));
    connect(ClearSignal, &QAction::triggered, this, handle(&TDataPropForm::ClearSignalClick));
    connect(UndoAction, &QAction::triggered, this, handle(&TDataPropForm::UndoClick));
    connect(RedoAction, &QAction::triggered, this, handle(&TDataPropForm::RedoClick));
    connect(SignalPlot, &TSignalPlot::SelectionChanged, this,
            handle(&TDataPropForm::SelectionChange));
    // Another view: the index's meaning and the value shown change with it.
    connect(SignalPlot, &TSignalPlot::KindChanged, this, [this] {
        // The block is asked for only while the session is free, since a run in the background may
        // be using the signals. With no block there is nothing to refresh.
        RunHandler(this, [this] {
            if (const Block* b = AppRunner().SessionFree() ? CurrentBlock() : nullptr)
                RefreshSample(*b);
        });
    });
    // Shares the Play button's handler, which therefore has to work out for itself what to play.
    connect(SignalPlot->PlaySelectionAction, &QAction::triggered, this,
            handle(&TDataPropForm::WavePlayButtonClick));
    // The window is the context object of both connections, so they end with it, although the
    // runner is not its own.
    connect(&AppRunner(), &TBackgroundRun::Started, this, [this] { SetRunning(true); });
    connect(&AppRunner(), &TBackgroundRun::Finished, this, [this] {
        // The running state ends first and outside RunHandler, so it does not depend on how the
        // refresh goes. The notice comes last, so that no message from the refresh replaces it.
        SetRunning(false);
        RunHandler(this, [this] { RefreshAfterRun(); });
        // The exchange empties the stored notice as it is shown, so it appears once and not again
        // after a later run. With no notice the status bar keeps its text.
        if (!m_sRunNotice.isEmpty())
            StatusBar1->showMessage(std::exchange(m_sRunNotice, QString()));
    });
}
