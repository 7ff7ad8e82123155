#pragma once
// "Signal properties": the window that shows one signal of the registry at a
// time as a plot, lists and edits its name, size, unit and interval, adds and
// deletes signals, selects and changes single samples (by index, by value and
// with the mouse), runs any library function with a grid of its parameters,
// and imports, loads, saves and plays wave files.
//
// It keeps no signal: every handler looks the signal up again by the name in
// DataComboBox, and a handler that finds none does nothing. It is created
// second at start-up, lives until the program ends, is shown without being
// modal by Signal/View and by the show command, and closing only hides it.
// Every activation rebuilds the lists, the grids and the plot from the
// registry. Errors that end a handler (a text that a strict conversion
// refuses, exhausted memory) are shown by the program's error display.
//
// Exec, Import, Load and Save run in the background (BackgroundRun.h):
// while any run is on, the side panel and the plot's mouse are disabled,
// activations wait, and the plot shows what it drew before the run; when a
// run has ended and the window is visible, it refreshes as an activation
// does, keeping the selected signal when it still exists. The status bar
// shows the run's progress with a Stop button; a stopped Exec says
// "Stopped" there. Window thread only.
//
// TndrPropLayout.cpp builds the controls and connects them, TndrPropPlot.cpp
// paints the plot with its marker cross and takes the mouse, TndrPropWave.cpp
// holds the wave buttons, TndrPropSelection.cpp the plot's selection; the
// other handlers are in TndrProp.cpp. The controls and handlers are
// private: callers show and refresh the window, tests find the controls by their object names.
#include "signal/PlotGeometry.h"
#include "signal/PlotMarker.h"
#include "signal/PlotSelection.h"
#include "signal/SignalHistory.h"
#include "ui/common/Dialogs.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Block;
class TFuncBase;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QAction;
class QPushButton;
class QStatusBar;
class QTableWidget;
class TPlotWidget;
class TSignalPlot;
class TSignalViews;
class TRunPanel;
class QShortcut;
class TUpDown;
class TWavePlayer;

class TDataPropForm : public QWidget {
    Q_OBJECT
public:
    explicit TDataPropForm(QWidget* parent = nullptr);
    ~TDataPropForm() override;

    // Shows the window (not modal) in front of the others, refreshed from
    // the registry.
    void ShowWindow();

    const TFileDialogSetup OpenDialog1{
        QStringLiteral("Load wave"),
        QStringLiteral("Audio files (*.wav *.flac *.aif *.aiff *.aifc *.ogg *.oga *.opus *.mp3 "
                       "*.caf *.w64 *.rf64 *.au *.snd);;Wave files (*.wav);;All files (*)"),
        QStringLiteral("wav")};
    // The file types of the Save dialog, the first the default (see
    // TndrPropWave.cpp).
    static const TFileDialogSetup SaveDialog1;

    // The marker cross and the picture it stands on.
    const TPlotMarker& Marker() const { return m_Marker; }
    // The value under the pointer at the last press in the plot.
    double CursorValue() const { return m_dCursorValue; }
    // The plot, whose number formats follow the options.
    TSignalPlot* Plot() const { return SignalPlot; }
    // The waveform and spectrogram views and their switch.
    TSignalViews* Views() const { return SignalViews; }

    // The data role of a parameter grid's value cell that names a signal
    // (true there): its editor offers the signals to pick from.
    static constexpr int kSignalNameRole = Qt::UserRole + 1;

    // Rebuilds the lists, the grids and the plot from the registry.
    void FormActivate();

    // The undo history of the signals (TndrPropHistory.cpp), which a script
    // run of the main window joins as one step: begun before the run (the
    // session free), ended after it.
    void BeginScriptStep();
    void EndScriptStep();

private slots:
    void DataComboBoxChange();
    void SignalPropGridClick();
    void SignalPropGridExit();
    void AddButtonClick();
    void DelButtonClick();
    void CancelButtonClick();
    void ImpButtonClick();
    void WaveLoadButtonClick();
    void WaveSaveButtonClick();
    void WavePlayButtonClick();
    void StopPlayback();
    void FuncComboBoxChange();
    void DoButtonClick();
    void SignCntEditChange();
    void SignCntEditExit();
    void CntEditUpDownChanging();
    void CntEditUpDownClick();
    void SignValEditExit();
    void ChangeValueClick();
    void ClearSignalClick();
    void UndoClick();
    void RedoClick();
    void SelectionChange();

private:
    void SignalPaintBoxPaint(ICanvas& canvas);
    void SignalPaintBoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void DrawMarker(ICanvas& canvas, const CanvasRect& rect, PlotRange range, const Block& b);
    void UpdateMarker(const Block& b);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls, each named by its member's name (objectName).
    // The plot with its rulers, view and pop-up items; SignalPaintBox is
    // its paint box.
    TSignalPlot* SignalPlot;
    TSignalViews* SignalViews;
    TPlotWidget* SignalPaintBox;
    QComboBox* DataComboBox;
    QTableWidget* SignalPropGrid;
    QPushButton* AddButton;
    QPushButton* DelButton;
    QPushButton* ImpButton;
    QComboBox* FuncComboBox;
    QPushButton* DoButton;
    QTableWidget* ParamStringGrid;
    QLineEdit* SignCntEdit;
    TUpDown* CntEditUpDown;
    QLabel* PhysLabel;
    QLineEdit* SignValEdit;
    QPushButton* CancelButton;
    QGroupBox* WaveGroupBox;
    QPushButton* WavePlayButton;
    QPushButton* WaveLoadButton;
    QPushButton* WaveSaveButton;
    QStatusBar* StatusBar1;
    TRunPanel* RunPanel;
    QMenu* PopupMenu;
    QAction* ChangeValue;
    QAction* ClearSignal;
    // Undo (Ctrl+Z) and Redo (Ctrl+Shift+Z) of the history's steps, in the
    // Edit menu and the plot's pop-up, named after the step.
    QAction* UndoAction;
    QAction* RedoAction;

    // The value under the pointer at the last press in the plot.
    double m_dCursorValue = 0.0;

    // A new signal has kNewSize samples.
    static constexpr int kNewSize = 1024;

    // The controls and their places (TndrPropLayout.cpp).
    void CreateComponents();
    // The plot's pop-up menu with the undo and redo items, and the window's
    // Edit menu that holds them too.
    QMenuBar* CreatePopupMenu();
    // Gives each control its member's name as object name, by which the
    // tests find it.
    void NameComponents();
    // Which handler each control's events reach.
    void ConnectComponents();
    void FormCreate();
    // Disables or enables what would touch the session during a run.
    void SetRunning(bool running);
    // After a run: FormActivate with the selected signal kept.
    void RefreshAfterRun();
    // Runs `work` in the background; then, on the window thread,
    // `succeeded` when it returned true, otherwise `failed` (when given). A
    // stop shows "Stopped" in the status bar; other errors go to the error
    // display.
    void RunInBackground(std::function<bool()> work, std::function<void()> succeeded,
                         std::function<void()> failed = {});
    Block* CurrentBlock() const;
    // The function chosen under F; null, after a message box, when it is
    // not in the registry.
    TFuncBase* SelectedFunction();
    // A message box with one OK button.
    void ShowMessage(const std::string& text);
    std::string SelectedName() const;
    // The index typed in SignCntEdit, moved into 0 .. n - 1; -1 when the
    // text is no whole number.
    int SelectedIndex(int n) const;
    // After any change of the signal or its samples: the index (kept while
    // the signal has it), the time beside it, the value field and the
    // status bar's reading follow the current signal.
    void RefreshSample(const Block& b);
    // Marks the value cell of `row` as refused with `message` (shown in its
    // tooltip and the status bar); an empty message takes the mark away.
    void MarkCell(QTableWidget* grid, int row, const std::string& message);
    // Sets the interval from the Interval cell's text: an expression
    // greater than 0, refused in place otherwise.
    void ApplyInterval(Block& b, const std::string& text);
    // A step of the undo history: begun before the change (from then on it
    // keeps what the change writes), then committed once the change is done
    // (the status bar says what was given up for it), or abandoned when it
    // did not happen.
    void BeginStep(const std::string& what);
    void CommitStep();
    // The undo and redo items' captions, and what the status bar says of
    // the last step.
    void ShowUndoNotice();
    void AddNewSignal();
    bool ApplySize();
    bool ApplyName();
    void SetGridValue(int row, const QString& text);
    QString GridText(QTableWidget* grid, int row, int column) const;
    void InvalidatePlot();
    // The selection of the plot (TndrPropSelection.cpp): kept while the
    // same signal is shown and has its samples; the grid's "first" and
    // "last" follow it, so that Exec applies to it; Play plays it.
    void KeepSelection(const Block& b);
    void ApplySelectionToGrid();
    // A time of `b` as the readouts write it: h:mm:ss.mmm for a long signal
    // in seconds when the options say so, else "%g" and the unit.
    std::string TimeText(const Block& b, double t) const;
    // A copy of the selected samples of `b`, with its interval; null
    // without a selection.
    std::unique_ptr<Block> SelectedPart(const Block& b) const;
    // The plot shows the signals stacked (chosen, and more than one).
    bool ShowsTracks() const;
    // The range of the picture on the screen when it shows `b`, so that the
    // marker and the pointer agree with the curve the user sees; otherwise
    // the automatic range.
    PlotRange ShownRange(const Block& b) const;

    std::unique_ptr<TWavePlayer> m_pPlayer;
    QWidget* m_pSidePanel;
    QShortcut* m_pCloseKey;
    // Shown in the status bar once the window has been refreshed after a run.
    QString m_sRunNotice;
    TPlotMarker m_Marker;
    TSignalHistory m_History;
    // The status bar shows the reading of the clicked sample.
    bool m_bReadingShown = false;
    // The signal whose samples the plot's selection holds, and the
    // selection the grid and the status bar show.
    std::string m_sSelectionOf;
    std::optional<TSampleRange> m_ShownSelection;
};
