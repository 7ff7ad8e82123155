// The signal properties window's part of the plot's selection: what the
// status bar says of it, the grid's "first" and "last" that follow it, and
// the samples Play plays.
#include "ui/signal/TndrProp.h"

#include "func/FuncBase.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "script/Session.h"
#include "signal/Block.h"
#include "signal/PlotTicks.h"
#include "ui/common/Forms.h"
#include "ui/common/OptionsForm.h"
#include "ui/signal/QtText.h"
#include "ui/signal/SignalPlot.h"

#include <QComboBox>
#include <QStatusBar>
#include <QTableWidget>

#include <algorithm>

// Ties the plot's selection to the grid, the status bar and playback. SelectionChange compares the
// plot's range with the one last shown, records the signal it was made on, and rewrites the cells
// only on a real change, so a repeated call with the same range leaves typed values alone.
// KeepSelection later uses that recorded name to decide whether the range still fits the block.
// SelectedPart cuts the range out as a block of its own, and TimeText words the times for the
// status bar.
void TDataPropForm::SelectionChange() {
    const std::optional<TSampleRange>& selection = SignalPlot->Selection();
    const bool changed = selection != m_ShownSelection;
    m_ShownSelection = selection;
    m_sSelectionOf = SelectedName();
    if (changed)
        ApplySelectionToGrid();
    const Block* b = CurrentBlock();
    if (b == nullptr || !selection) {
        if (changed)
            StatusBar1->clearMessage();
        return;
    }
    m_bReadingShown = false;
    StatusBar1->showMessage(Q(SelectionText(*selection, b->Start(), b->Interval(),
                                            [&](double t) { return TimeText(*b, t); })));
}

// The last index is inclusive, so with 100 plotted samples a selection ending at 99 stays and one
// ending at 100 is dropped.
void TDataPropForm::KeepSelection(const Block& b) {
    const std::optional<TSampleRange>& selection = SignalPlot->Selection();
    if (selection && (m_sSelectionOf != SelectedName() || selection->last >= PlotSampleCount(b)))
        SignalPlot->SetSelection(std::nullopt);
}

void TDataPropForm::ApplySelectionToGrid() {
    // Without a selection the cells show the parameters' values again.
    const std::optional<TSampleRange>& selection = SignalPlot->Selection();
    const TFuncBase* f = AppSession().FuncManager.FindFunction(S(FuncComboBox->currentText()));
    for (int row = 0; row < ParamStringGrid->rowCount(); ++row) {
        const std::string label = S(GridText(ParamStringGrid, row, 0));
        // A label such as "first (x)" gives "first"; without a bracket, find returns npos and the
        // whole label is taken.
        const std::string name = Trim(label.substr(0, label.find('(')));
        if (name != "first" && name != "last")
            continue;
        QString text;
        if (selection)
            text = QString::number(name == "first" ? selection->first : selection->last);
        else if (const TParameter* param = f != nullptr ? f->GetParam(name) : nullptr)
            text = Q(param->AsText());
        else
            continue;
        ParamStringGrid->item(row, 1)->setText(text);
    }
}

// Null means there is no usable selection, and WavePlayButtonClick then plays the whole block.
std::unique_ptr<Block> TDataPropForm::SelectedPart(const Block& b) const {
    const std::optional<TSampleRange>& selection = SignalPlot->Selection();
    if (!selection || selection->last >= b.GetSize())
        return nullptr;
    auto part = std::make_unique<Block>(static_cast<int>(selection->Count()));
    // The end is one past the inclusive last index: 10 to 19 copies ten samples.
    std::copy(b.Data() + selection->first, b.Data() + selection->last + 1, part->Data());
    // The caller works out the sample rate from the part, so it needs the interval of the source.
    part->Interval() = b.Interval();
    return part;
}

std::string TDataPropForm::TimeText(const Block& b, double t) const {
    // The length of the whole signal decides, not t, so the times of one signal share a style.
    // 1001 samples at 0.001 span 1.
    if (OptionsForm != nullptr && OptionsForm->ClockTimes() &&
        UsesClockTime(b.Unit(), b.Interval() * (b.GetSize() - 1)))
        return ClockTime(t, 3);
    return FormatG(t) + " " + b.Unit();
}
