// The settings kept between starts: the Options and the two windows' places
// come back at the next start; a hand-edited file's values that are not
// valid leave the defaults, and a place off the screen is brought inside
// its free area. A first start opens the main window at a good part of the
// screen (test_ui_settings_wide runs it on a 1600x1000 screen), and both
// windows fit the screen at a scale factor of 3 (test_ui_settings_scaled).
#include "ScriptedDialogs.h"
#include "WindowFixture.h"

#include "ui/common/OptionsForm.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/Settings.h"
#include "ui/common/UpDown.h"
#include "ui/signal/TndrProp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

class SettingsTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void optionsAndPlacesComeBack();
    void invalidValuesLeaveTheDefaults();
    void firstStartTakesAShareOfTheScreen();
    void bothWindowsFitTheScreen();

private:
    // The windows of a new start, the old ones gone first.
    void Restart() {
        m_pForms.reset();
        m_pForms = std::make_unique<TForms>();
    }
    static void WriteSettings(const QByteArray& text) {
        QDir().mkpath(QFileInfo(SettingsFile()).path());
        QFile file(SettingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

void SettingsTest::optionsAndPlacesComeBack() {
    OptionsForm->TimeComboBox->setCurrentIndex(2);
    OptionsForm->TimePrecEdit->setText(QStringLiteral("5"));
    OptionsForm->FreqComboBox->setCurrentIndex(3);
    OptionsForm->FreqDigEdit->setText(QStringLiteral("9"));
    OptionsForm->ClockCheckBox->setChecked(false);
    OptionsForm->StrictCheckBox->setChecked(true);
    ShowSourceForm();
    SourceForm->resize(610, 430);
    SourceForm->move(30, 40);
    DataPropForm->ShowWindow();
    DataPropForm->resize(640, 470);
    DataPropForm->move(70, 20);
    const QRect main(SourceForm->pos(), SourceForm->size());
    const QRect signal(DataPropForm->pos(), DataPropForm->size());

    Restart();
    QCOMPARE(OptionsForm->TimeComboBox->currentText(), QStringLiteral("Exponent"));
    QCOMPARE(OptionsForm->TimePrecEdit->text(), QStringLiteral("5"));
    QCOMPARE(OptionsForm->TimeDigEdit->text(), QStringLiteral("6"));
    QCOMPARE(OptionsForm->FreqComboBox->currentText(), QStringLiteral("Number"));
    QCOMPARE(OptionsForm->FreqDigEdit->text(), QStringLiteral("9"));
    QVERIFY(!OptionsForm->ClockTimes());
    QVERIFY(OptionsForm->StrictNames());
    // A typed precision spins on from what was kept.
    OptionsForm->UpDown1->StepBy(1);
    QCOMPARE(OptionsForm->TimePrecEdit->text(), QStringLiteral("6"));
    ShowSourceForm();
    DataPropForm->ShowWindow();
    QCOMPARE(QRect(SourceForm->pos(), SourceForm->size()), main);
    QCOMPARE(QRect(DataPropForm->pos(), DataPropForm->size()), signal);
}

void SettingsTest::invalidValuesLeaveTheDefaults() {
    m_pForms.reset();
    WriteSettings("[Options]\n"
                  "TimeFormat=Bogus\nTimePrecision=13\nTimeDigits=-1\n"
                  "FrequencyFormat=\nFrequencyPrecision=2x\nFrequencyDigits=@Rect(1 2 3 4)\n"
                  "ClockTimes=0\nStrictNames=yes\n"
                  "[Windows]\n"
                  "SourceForm=@Rect(10 20)\n"
                  "DataPropForm=@Rect(5000 -4000 9000 500)\n");
    m_pForms = std::make_unique<TForms>();
    QCOMPARE(OptionsForm->TimeComboBox->currentText(), QStringLiteral("Fixed"));
    QCOMPARE(OptionsForm->FreqComboBox->currentText(), QStringLiteral("Fixed"));
    for (const QLineEdit* edit : {OptionsForm->TimePrecEdit, OptionsForm->FreqPrecEdit})
        QCOMPARE(edit->text(), QStringLiteral("3"));
    for (const QLineEdit* edit : {OptionsForm->TimeDigEdit, OptionsForm->FreqDigEdit})
        QCOMPARE(edit->text(), QStringLiteral("6"));
    QVERIFY(OptionsForm->ClockTimes());
    QVERIFY(!OptionsForm->StrictNames());

    // The main window's damaged place is not used; the signal window's is
    // a place off the screen, brought inside its free area.
    ShowSourceForm();
    QVERIFY(SourceForm->pos() != QPoint(10, 20));
    DataPropForm->ShowWindow();
    const QRect area = DataPropForm->screen()->availableGeometry();
    QVERIFY2(area.contains(DataPropForm->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(DataPropForm->x())
                            .arg(DataPropForm->y())
                            .arg(DataPropForm->width())
                            .arg(DataPropForm->height())));
    QCOMPARE(DataPropForm->height(), 500);
}

void SettingsTest::firstStartTakesAShareOfTheScreen() {
    ShowSourceForm();
    const QRect area = SourceForm->screen()->availableGeometry();
    const QRect frame = SourceForm->frameGeometry();
    QVERIFY(area.contains(frame));
    QVERIFY(SourceForm->width() >= std::min(area.width(), 520));
    QVERIFY(SourceForm->height() >= std::min(area.height(), 415));
    QVERIFY2(frame.width() >= area.width() / 2 && frame.height() >= area.height() * 2 / 3,
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(area.width())
                            .arg(area.height())));
    // Centred but for the frame, which is not known before the first show.
    const QSize margins = frame.size() - SourceForm->size();
    QVERIFY((frame.center() - area.center()).manhattanLength() <=
            margins.width() + margins.height());
}

void SettingsTest::bothWindowsFitTheScreen() {
    ShowSourceForm();
    DataPropForm->ShowWindow();
    for (const QWidget* window :
         {static_cast<QWidget*>(SourceForm), static_cast<QWidget*>(DataPropForm)}) {
        const QRect area = window->screen()->availableGeometry();
        QVERIFY2(area.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1: %2,%3 %4x%5 on %6x%7")
                                .arg(window->objectName())
                                .arg(window->x())
                                .arg(window->y())
                                .arg(window->width())
                                .arg(window->height())
                                .arg(area.width())
                                .arg(area.height())));
    }
}

QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
