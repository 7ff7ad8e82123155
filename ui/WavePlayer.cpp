#include "ui/WavePlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDateTime>
#include <QMediaDevices>
#include <QTimer>

namespace {

quint64 g_iNextId = 1;

// How often the played time is checked once the server holds the last
// samples, and how long after that the end is reported in any case (a
// server that stopped counting must not keep the button at "Sto&p").
constexpr int kPollMs = 20;
constexpr qint64 kGraceMs = 5000;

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

bool TWavePlayer::Play() {
    if (m_bPlaying)
        return true;
    if (m_Wave.GetCount() == 0 || m_Wave.GetSampleRate() <= 0)
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(m_Wave.GetSampleRate());
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);

    m_pBuffer = std::make_unique<QBuffer>();
    m_pBuffer->setData(reinterpret_cast<const char*>(m_Wave.Samples()),
                       static_cast<qsizetype>(m_Wave.GetCount()) * 2);
    m_pBuffer->open(QIODevice::ReadOnly);
    m_pSink = std::make_unique<QAudioSink>(device, format);
    connect(m_pSink.get(), &QAudioSink::stateChanged, this, &TWavePlayer::SinkStateChanged);
    m_pSink->start(m_pBuffer.get());
    // Without a server the sink stops at once with an error and sends no
    // state change.
    m_bPlaying = CheckResult(m_pSink->error()) && m_pSink->state() != QAudio::StoppedState;
    if (!m_bPlaying)
        Release();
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
    if (m_pSink) {
        m_pSink->disconnect(this);
        m_pSink->stop();
        CheckResult(m_pSink->error());
    }
    m_pSink.reset();
    m_pBuffer.reset();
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
    if (m_pSink && m_pSink->processedUSecs() < lengthUs &&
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
