// Playback for real: the test starts a PulseAudio server of its own with a
// null sink, records the sink's monitor with parec while the signal window's
// Play button plays, and checks the recording with numpy: a 1 s 440 Hz tone
// is heard for about 1 s at 440 Hz, a tone stopped after 300 ms is short,
// a press right after a stop plays again to its end, and ending the program
// stops the sound.
#include "FormWidgets.h"
#include "WindowFixture.h"

#include "ui/common/Forms.h"
#include "ui/signal/TndrProp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

constexpr int kRate = 44100;

// Prints "seconds frequency" for the span of a mono 16-bit recording that is
// louder than silence: its length and its strongest frequency.
const char* const kAnalysis = R"(
import sys, wave, numpy as np
w = wave.open(sys.argv[1])
rate = w.getframerate()
x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(float)
loud = np.nonzero(np.abs(x) > 1000)[0]
if len(loud) == 0:
    print('0 0'); sys.exit(0)
span = x[loud[0]:loud[-1] + 1]
spectrum = np.abs(np.fft.rfft(span * np.hanning(len(span))))
print(len(span) / rate, np.argmax(spectrum) * rate / len(span))
)";

// The server and the recorder end with the test, however it ends.
void DieWithTheTest(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

} // namespace

class PlaybackTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void oneSecondToneIsHeardToItsEnd();
    void stopCutsTheSoundShort();
    void pressAfterStopPlaysAgainToItsEnd();
    void endingTheProgramStopsTheSound();

private:
    QProcessEnvironment SoundEnvironment() const;
    void StartRecording();
    // Stops the recorder and returns the loud span's length and frequency.
    void StopRecording(double& seconds, double& frequency);
    void Press() {
        QTest::mouseClick(Child<QPushButton>(DataPropForm, "WavePlayButton"), Qt::LeftButton);
    }
    QString Caption() const { return Child<QPushButton>(DataPropForm, "WavePlayButton")->text(); }

    QTemporaryDir m_Dir;
    QProcess m_Server;
    QProcess m_Recorder;
    QString m_sRecording;
};

QProcessEnvironment PlaybackTest::SoundEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_Dir.path());
    env.insert(QStringLiteral("HOME"), m_Dir.path());
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + m_Dir.path() + QStringLiteral("/pulse/native"));
    return env;
}

void PlaybackTest::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        QSKIP("pulseaudio and parec are needed");
    QVERIFY(m_Dir.isValid());
    QFile::setPermissions(m_Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QProcessEnvironment env = SoundEnvironment();
    // The program's own sound output must find this server and no other.
    for (const QString& name : {QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("HOME"),
                                QStringLiteral("PULSE_SERVER")})
        qputenv(name.toLatin1(), env.value(name).toLocal8Bit());

    m_Server.setProcessEnvironment(env);
    DieWithTheTest(m_Server);
    m_Server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_Server.setStandardOutputFile(QProcess::nullDevice());
    m_Server.start(QStringLiteral("pulseaudio"),
                   {"--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n",
                    "--disallow-exit", "--log-level=error", "--log-target=stderr",
                    "--disable-shm=yes",
                    "--load=module-null-sink sink_name=test_sink rate=44100 channels=1",
                    "--load=module-native-protocol-unix"});
    QVERIFY(m_Server.waitForStarted());
    bool up = false;
    for (int attempt = 0; attempt < 100 && !up; ++attempt) {
        QProcess info;
        info.setProcessEnvironment(env);
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        up = info.waitForFinished() && info.exitCode() == 0;
        if (!up)
            QTest::qWait(100);
    }
    QVERIFY2(up, "the sound server did not start");
}

void PlaybackTest::cleanupTestCase() {
    m_pForms.reset();
    if (m_Server.state() != QProcess::NotRunning) {
        m_Server.terminate();
        m_Server.waitForFinished();
    }
}

void PlaybackTest::init() {
    TWindowFixture::init();
    auto* tone = new TBlock(kRate, 1.0 / kRate, "sec");
    for (int i = 0; i < kRate; ++i)
        tone->GetBlock().At(i) = std::sin(2 * M_PI * 440 * i / kRate);
    AppSession().DataManager.AddSignal(tone, "tone");
    DataPropForm->ShowWindow();
}

void PlaybackTest::StartRecording() {
    m_sRecording = m_Dir.filePath(QStringLiteral("rec.wav"));
    QFile::remove(m_sRecording);
    m_Recorder.setProcessEnvironment(SoundEnvironment());
    DieWithTheTest(m_Recorder);
    m_Recorder.start(QStringLiteral("parec"),
                     {"--latency-msec=20", "-d", "test_sink.monitor", "--rate=44100",
                      "--channels=1", "--format=s16le", "--file-format=wav", m_sRecording});
    QVERIFY(m_Recorder.waitForStarted());
    // Recording must run before the sound starts.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_sRecording).size() > 44 + kRate * 2 / 5, 10000);
}

void PlaybackTest::StopRecording(double& seconds, double& frequency) {
    QTest::qWait(300);
    ::kill(static_cast<pid_t>(m_Recorder.processId()), SIGINT);
    QVERIFY(m_Recorder.waitForFinished());
    QProcess analysis;
    analysis.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromLatin1(kAnalysis), m_sRecording});
    QVERIFY(analysis.waitForFinished(30000));
    const QStringList result =
        QString::fromLatin1(analysis.readAllStandardOutput()).split(QLatin1Char(' '));
    QVERIFY2(result.size() == 2, qPrintable(analysis.readAllStandardError()));
    seconds = result[0].toDouble();
    frequency = result[1].toDouble();
    qInfo("heard %.3f s at %.1f Hz", seconds, frequency);
}

void PlaybackTest::oneSecondToneIsHeardToItsEnd() {
    StartRecording();
    Press();
    QCOMPARE(Caption(), QStringLiteral("Sto&p"));
    // The sound belongs to the player: changing the signal changes nothing.
    QTest::qWait(200);
    AppSession().DataManager.FindBlock("tone")->Fill(0.0, 0, -1);
    QTest::qWait(600);
    QCOMPARE(Caption(), QStringLiteral("Sto&p"));
    QTRY_COMPARE_WITH_TIMEOUT(Caption(), QStringLiteral("&Play"), 10000);
    double seconds = 0, frequency = 0;
    StopRecording(seconds, frequency);
    QVERIFY2(seconds > 0.95 && seconds < 1.05, qPrintable(QString::number(seconds)));
    QVERIFY2(std::fabs(frequency - 440) < 3, qPrintable(QString::number(frequency)));
}

void PlaybackTest::stopCutsTheSoundShort() {
    StartRecording();
    Press();
    QTest::qWait(300);
    Press();
    QCOMPARE(Caption(), QStringLiteral("&Play"));
    double seconds = 0, frequency = 0;
    StopRecording(seconds, frequency);
    QVERIFY2(seconds > 0.1 && seconds < 0.6, qPrintable(QString::number(seconds)));
}

void PlaybackTest::pressAfterStopPlaysAgainToItsEnd() {
    StartRecording();
    Press();
    QTest::qWait(300);
    Press();
    Press();
    QCOMPARE(Caption(), QStringLiteral("Sto&p"));
    // Whatever the stopped player still reports does not end the new one.
    QTest::qWait(700);
    QCOMPARE(Caption(), QStringLiteral("Sto&p"));
    QTRY_COMPARE_WITH_TIMEOUT(Caption(), QStringLiteral("&Play"), 10000);
    double seconds = 0, frequency = 0;
    StopRecording(seconds, frequency);
    QVERIFY2(seconds > 1.2 && seconds < 1.4, qPrintable(QString::number(seconds)));
}

void PlaybackTest::endingTheProgramStopsTheSound() {
    StartRecording();
    Press();
    QTest::qWait(300);
    m_pForms.reset();
    double seconds = 0, frequency = 0;
    StopRecording(seconds, frequency);
    QVERIFY2(seconds > 0.1 && seconds < 0.6, qPrintable(QString::number(seconds)));
}

QTEST_MAIN(PlaybackTest)
#include "PlaybackTest.moc"
