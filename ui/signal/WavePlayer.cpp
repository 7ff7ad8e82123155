#include "ui/signal/WavePlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDateTime>
#include <QMediaDevices>
#include <QTimer>

namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
quint64 g_iNextId = 1;

// How often the played time is checked once the server holds the last
// samples, and how long after that the end is reported in any case (a
// server that stopped counting must not keep the button at "Sto&p").
constexpr int kPollMs = 20;
constexpr qint64 kGraceMs = 5000;
// How long a stopped sink is kept before it is deleted.
constexpr int kRetireMs = 3000;

} // namespace

TWavePlayer::TWavePlayer() : m_iId(g_iNextId++), m_pPoll(new QTimer(this)) {
    m_pPoll->setInterval(kPollMs);
    connect(m_pPoll, &QTimer::timeout, this, &TWavePlayer::PollHeard);
}

TWavePlayer::~TWavePlayer() {
    Stop();
}

bool TWavePlayer::CheckResult(QAudio::Error error) {
    return error == QAudio::NoError;
}

QString TWavePlayer::ErrorText(QAudio::Error error) {
    switch (error) {
    case QAudio::NoError:
        break;
    case QAudio::OpenError:
        return QStringLiteral("the device could not be opened");
    case QAudio::IOError:
        return QStringLiteral("the device could not be written to");
    case QAudio::UnderrunError:
        return QStringLiteral("the device ran out of samples");
    case QAudio::FatalError:
        return QStringLiteral("the device failed");
    }
    return QStringLiteral("no error");
}

bool TWavePlayer::Play() {
    if (m_bPlaying)
        return true;
    m_sFailure.clear();
    if (m_Wave.GetCount() == 0 || m_Wave.GetSampleRate() <= 0) {
        m_sFailure = QStringLiteral("there are no samples to play");
        return false;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        // Qt Multimedia lists no device without a sound server.
        m_sFailure = QStringLiteral("the audio layer knows no output device (is a sound server "
                                    "running?)");
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(m_Wave.GetSampleRate());
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);

    m_pSink = new QAudioSink(device, format);
    // The buffer holds its own copy of the samples and lives as long as the
    // sink that reads it.
    auto* buffer = new QBuffer(m_pSink);
    buffer->setData(reinterpret_cast<const char*>(m_Wave.Samples()),
                    static_cast<qsizetype>(m_Wave.GetCount()) * 2);
    buffer->open(QIODevice::ReadOnly);
    connect(m_pSink, &QAudioSink::stateChanged, this, &TWavePlayer::SinkStateChanged);
    m_pSink->start(buffer);
    // Without a server the sink stops at once with an error and sends no
    // state change.
    m_bPlaying = CheckResult(m_pSink->error()) && m_pSink->state() != QAudio::StoppedState;
    if (!m_bPlaying) {
        m_sFailure = QStringLiteral("%1: %2").arg(
            device.description(),
            ErrorText(m_pSink->error() != QAudio::NoError ? m_pSink->error() : QAudio::OpenError));
        Release();
    }
    return m_bPlaying;
}

void TWavePlayer::Stop() {
    if (!m_bPlaying)
        return;
    m_bPlaying = false;
    m_pPoll->stop();
    Release();
}

void TWavePlayer::Release() {
    if (m_pSink == nullptr)
        return;
    m_pSink->disconnect(this);
    m_pSink->stop();
    CheckResult(m_pSink->error());
    // Qt 6.4's PulseAudio sink may still be called back from the sound
    // server's thread just after it stopped, and a deleted one crashes the
    // program: delete it only when that is long past. (A sink still waiting
    // when the program ends is left to the end of the process.)
    QTimer::singleShot(kRetireMs, m_pSink, &QObject::deleteLater);
    m_pSink = nullptr;
}

void TWavePlayer::SinkStateChanged(QAudio::State state) {
    if (!m_bPlaying)
        return;
    if (state == QAudio::IdleState && !m_pPoll->isActive()) {
        // Idle comes when the server holds the last samples, a little before
        // they have been heard: wait for the played time to reach the end.
        m_iIdleAtMs = QDateTime::currentMSecsSinceEpoch();
        m_pPoll->start();
    } else if (state == QAudio::StoppedState) {
        Finish();
    }
}

void TWavePlayer::PollHeard() {
    const qint64 lengthUs =
        static_cast<qint64>(m_Wave.GetCount()) * 1000000 / m_Wave.GetSampleRate();
    if (m_pSink != nullptr && m_pSink->processedUSecs() < lengthUs &&
        QDateTime::currentMSecsSinceEpoch() - m_iIdleAtMs < kGraceMs)
        return;
    Finish();
}

void TWavePlayer::Finish() {
    m_pPoll->stop();
    if (!m_bPlaying || m_bReported)
        return;
    m_bReported = true;
    const quint64 id = m_iId;
    QMetaObject::invokeMethod(
        this, [this, id] { emit Done(id); }, Qt::QueuedConnection);
}
