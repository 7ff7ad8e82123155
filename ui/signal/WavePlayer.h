#pragma once
// Plays one wave object once on the default sound output (Qt Multimedia's
// QAudioSink over the PulseAudio-protocol server).
//
// The player owns its samples, a scaled copy of the signal made with
// WaveSignal::FromBlock, so the signal may change or vanish while it plays.
// Done(id) is queued to the thread that created the player when the sound
// has really been heard to its end (not merely handed to the server) or has
// been cut off by the server; it is never sent after Stop(). Every player has
// an id of its own, so a receiver can tell a late report of a player it has
// already replaced from the report of the current one. Window thread only.
#include "wave/WaveSignal.h"

#include <QAudio>
#include <QObject>
#include <QString>

class QAudioSink;
class QTimer;

class TWavePlayer : public QObject {
    Q_OBJECT
public:
    TWavePlayer();
    ~TWavePlayer() override;

    WaveSignal& Wave() { return m_Wave; }
    quint64 Id() const { return m_iId; }

    // Starts playing all samples; true when playing. Nothing more when it
    // plays already. With no sound server, no output device, or a format the
    // device refuses, it returns false, nothing sounds, and FailureReason()
    // says what the audio layer reported.
    bool Play();
    QString FailureReason() const { return m_sFailure; }
    // Stops at once and releases the device; harmless when not playing.
    void Stop();
    // True when a result of the sound output is success.
    static bool CheckResult(QAudio::Error error);
    // The audio layer's error state in words.
    static QString ErrorText(QAudio::Error error);

signals:
    void Done(quint64 id);

private:
    void SinkStateChanged(QAudio::State state);
    void PollHeard();
    void Finish();
    void Release();

    WaveSignal m_Wave;
    quint64 m_iId;
    bool m_bPlaying = false;
    bool m_bReported = false;
    QAudioSink* m_pSink = nullptr;
    QTimer* m_pPoll;
    qint64 m_iIdleAtMs = 0;
    QString m_sFailure;
};
