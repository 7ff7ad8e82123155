// The signal properties window's wave buttons: Import into the current
// signal, Load into a new one (any audio file the wave layer reads), Save
// the current one in the file type chosen in the dialog (in the
// background) and Play it once, the button reading Stop while it plays.
#include "ui/signal/TndrProp.h"

#include "platform/Numbers.h"
#include "script/Session.h"
#include "signal/Block.h"
#include "signal/SignalNames.h"
#include "ui/common/Forms.h"
#include "ui/signal/QtText.h"
#include "ui/signal/WavePlayer.h"
#include "wave/WaveTransfer.h"

#include <QFileInfo>
#include <QPushButton>
#include <QStringList>

namespace {

// The Save dialog's file types: the first is the default 16-bit file scaled
// to full range; the others without "normalised" hold the samples as they
// are.
struct SaveType {
    const char* filter;
    WaveSaveOptions options;
};

const SaveType kSaveTypes[] = {
    {"Wave, 16-bit normalised (*.wav)", {WaveContainer::Wav, WaveSampleFormat::Pcm16, true}},
    {"Wave, 16-bit (*.wav)", {WaveContainer::Wav, WaveSampleFormat::Pcm16, false}},
    {"Wave, 24-bit (*.wav)", {WaveContainer::Wav, WaveSampleFormat::Pcm24, false}},
    {"Wave, 32-bit float (*.wav)", {WaveContainer::Wav, WaveSampleFormat::Float32, false}},
    {"FLAC, 16-bit normalised (*.flac)", {WaveContainer::Flac, WaveSampleFormat::Pcm16, true}},
    {"FLAC, 16-bit (*.flac)", {WaveContainer::Flac, WaveSampleFormat::Pcm16, false}},
    {"FLAC, 24-bit (*.flac)", {WaveContainer::Flac, WaveSampleFormat::Pcm24, false}},
};

QString SaveFilters() {
    QStringList filters;
    for (const SaveType& type : kSaveTypes)
        filters << QString::fromLatin1(type.filter);
    return filters.join(QStringLiteral(";;"));
}

// The options of the chosen file type; the container follows the file
// name's extension where it names one.
WaveSaveOptions SaveOptions(const QString& filter, const std::string& fileName) {
    WaveSaveOptions options = kSaveTypes[0].options;
    for (const SaveType& type : kSaveTypes)
        if (filter == QString::fromLatin1(type.filter))
            options = type.options;
    if (const std::optional<WaveContainer> container = ContainerOfFileName(fileName))
        options.container = *container;
    return options;
}

} // namespace

const TFileDialogSetup TDataPropForm::SaveDialog1{QStringLiteral("Save wave"), SaveFilters(),
                                                  QStringLiteral("wav")};

void TDataPropForm::ImpButtonClick() {
    const QString fileName = Dialogs().OpenFileName(this, OpenDialog1);
    if (fileName.isEmpty())
        return;
    if (CurrentBlock() == nullptr)
        return;
    TSession& session = AppSession();
    BeginStep("Import " + S(QFileInfo(fileName).fileName()));
    // The file is read aside and then takes the signal's place: the step
    // keeps the former block, without a copy.
    RunInBackground(
        [file = S(fileName), name = SelectedName(), &session] {
            Block read;
            if (!ImportWaveFile(file, read, &session.Control))
                return false;
            session.DataManager.ReplaceBlock(name, read);
            return true;
        },
        [this] {
            CommitStep();
            FormActivate();
        });
}

void TDataPropForm::WaveLoadButtonClick() {
    const QString fileName = Dialogs().OpenFileName(this, OpenDialog1);
    if (fileName.isEmpty())
        return;
    TSession& session = AppSession();
    BeginStep("Load " + S(QFileInfo(fileName).fileName()));
    // The new signal is named after the file.
    const std::string name = SignalNameForFile(S(fileName), session.DataManager);
    RunInBackground(
        [file = S(fileName), name, &session] {
            return LoadWaveFileAs(session.DataManager, file, name, &session.Control);
        },
        [this] {
            CommitStep();
            FormActivate();
        });
}

void TDataPropForm::WaveSaveButtonClick() {
    QString filter;
    const QString fileName = Dialogs().SaveFileAndType(this, SaveDialog1, filter);
    if (fileName.isEmpty())
        return;
    const Block* b = CurrentBlock();
    if (b == nullptr)
        return;
    TRunControl* control = &AppSession().Control;
    RunInBackground([file = S(fileName), options = SaveOptions(filter, S(fileName)), b,
                     control] { return SaveWaveFileAs(*b, file, options, control); },
                    [] {});
}

void TDataPropForm::WavePlayButtonClick() {
    if (m_pPlayer) {
        StopPlayback();
        return;
    }
    const Block* b = CurrentBlock();
    if (b == nullptr)
        return;
    // With samples selected, Play plays them.
    const std::unique_ptr<Block> part = SelectedPart(*b);
    if (part)
        b = part.get();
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
        const std::string reason = S(m_pPlayer->FailureReason());
        StopPlayback();
        ShowMessage("No sound output is available (" + reason + ")");
        return;
    }
    WavePlayButton->setText(QStringLiteral("Sto&p"));
}

void TDataPropForm::StopPlayback() {
    if (!m_pPlayer)
        return;
    WavePlayButton->setText(QStringLiteral("&Play"));
    m_pPlayer->Stop();
    m_pPlayer.reset();
}
