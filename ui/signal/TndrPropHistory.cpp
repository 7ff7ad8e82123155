// The signal properties window's undo history: the steps its handlers and
// the main window's script runs record, Undo and Redo with their captions,
// and what the status bar says of them. Every change of a signal that the
// window makes on its own thread records a step first (or is an undo or a
// redo): there the spectrogram's worker stops reading the samples.
#include "ui/signal/TndrProp.h"

#include "script/Session.h"
#include "ui/common/Forms.h"
#include "ui/signal/QtText.h"
#include "ui/signal/SignalViews.h"
#include "ui/signal/SpectrogramView.h"

#include <QAction>
#include <QStatusBar>

void TDataPropForm::BeginStep(const std::string& what) {
    SignalViews->Spectrogram->SamplesChanging();
    m_History.Begin(AppSession().DataManager, what);
}

void TDataPropForm::CommitStep() {
    const bool kept = m_History.Commit(AppSession().DataManager);
    ShowUndoNotice();
    if (!kept) {
        StatusBar1->showMessage(QStringLiteral("Done; nothing changed"));
        return;
    }
    if (m_History.StepLost()) {
        StatusBar1->showMessage(
            QStringLiteral("Done; it cannot be undone: its undo step does not fit into the "
                           "memory budget, and the older ones are gone"));
        return;
    }
    QString notice = Q(m_History.UndoName() + " done; Ctrl+Z undoes it");
    if (const int dropped = m_History.DroppedSteps(); dropped > 0)
        notice += QStringLiteral(" (the oldest %1 undo step%2 dropped to stay within the memory "
                                 "budget)")
                      .arg(dropped)
                      .arg(dropped == 1 ? QStringLiteral(" was") : QStringLiteral("s were"));
    StatusBar1->showMessage(notice);
}

void TDataPropForm::ShowUndoNotice() {
    const std::string undo = m_History.UndoName();
    const std::string redo = m_History.RedoName();
    UndoAction->setEnabled(!undo.empty());
    UndoAction->setText(undo.empty() ? QStringLiteral("Undo") : Q("Undo " + undo));
    RedoAction->setEnabled(!redo.empty());
    RedoAction->setText(redo.empty() ? QStringLiteral("Redo") : Q("Redo " + redo));
}

void TDataPropForm::UndoClick() {
    if (!AppRunner().SessionFree())
        return;
    SignalViews->Spectrogram->SamplesChanging();
    const std::string undone = m_History.Undo(AppSession().DataManager);
    ShowUndoNotice();
    if (undone.empty())
        return;
    FormActivate();
    StatusBar1->showMessage(Q("Undid " + undone + "; Ctrl+Shift+Z redoes it"));
}

void TDataPropForm::RedoClick() {
    if (!AppRunner().SessionFree())
        return;
    SignalViews->Spectrogram->SamplesChanging();
    const std::string redone = m_History.Redo(AppSession().DataManager);
    ShowUndoNotice();
    if (redone.empty())
        return;
    FormActivate();
    StatusBar1->showMessage(Q("Redid " + redone));
}

void TDataPropForm::BeginScriptStep() {
    BeginStep("Run");
}

void TDataPropForm::EndScriptStep() {
    m_History.Commit(AppSession().DataManager);
    ShowUndoNotice();
}
