// The small forms on the offscreen platform: the channel question's default
// button, the value box's focus, the options dialog with its formats, and
// the program's own save-changes box answered each way.
#include "WindowFixture.h"

#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/UserInterface.h"
#include "ui/common/Forms.h"
#include "ui/common/OptionsForm.h"
#include "ui/common/UpDown.h"
#include "ui/script/ValEditForm.h"
#include "ui/signal/ChannelForm.h"
#include "wave/WaveChannel.h"
#include "wave/WaveError.h"
#include "wave/WaveSignal.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

// Drives the real forms by queuing an answer on the event loop and then making the blocking call
// that opens the box. The answer runs inside that call, notes what the box shows, and closes it
// with a key or a click. The channel tests go through AskChannel and share the last choice in
// WaveSignal::LastChannel, so they set it before they begin. The options form is filled in without
// a modal loop and read back through its format functions. The last tests first drop the fixture's
// dialogs object, so that Dialogs() opens message boxes.
Q_DECLARE_METATYPE(TFloatFormat)

// What the channel question showed and what the wave reader took from it.
struct ChannelAsked {
    QString file;
    bool leftDefault = false;
    bool rightDefault = false;
    // Read before the answer runs, so it is the proposed row and not the row finally taken; -1
    // when the list is not visible.
    int selected = -1; // the list's row
    int channel = -1;  // the channel read; kChannelCancelled when cancelled
};

class DialogsTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void channelDefaultButtonAlternates();
    void channelListForMoreChannels();
    void valueBoxFocusesValueEveryTime();
    void optionsStartAsFixed3And6();
    void spinnersChangeTheirEdits();
    void invalidPrecisionIsReported();
    void formatsFollowTheControls_data();
    void formatsFollowTheControls();
    void saveChangesBoxAnswers_data();
    void saveChangesBoxAnswers();
    void yesNoQuestionDefaultsToNo();

private:
    // Runs `answer` once the modal box is on the screen.
    void WhenShown(QWidget* box, const std::function<void()>& answer);
    // Asks for a channel of a file of `channels` channels, answered by
    // `answer`.
    ChannelAsked AskChannelOf(int channels, const std::function<void()>& answer);
};

// A modal call does not return until its box closes, so the answer has to be queued before it. The
// zero timer fires once the box runs its own event loop. Both arguments are captured by value
// because this method returns before the timer fires; whatever the answer itself holds by
// reference must still be alive then.
void DialogsTest::WhenShown(QWidget* box, const std::function<void()>& answer) {
    QTimer::singleShot(0, this, [box, answer] {
        QVERIFY(QTest::qWaitForWindowExposed(box));
        answer();
    });
}

// Needs at least two channels. A mono file asks nothing, so AskChannel would return at once and
// the queued lambda would run after the locals it refers to are gone.
ChannelAsked DialogsTest::AskChannelOf(int channels, const std::function<void()>& answer) {
    ChannelAsked asked;
    // The state is copied before answer() is called, since the answer may move the selection and
    // closes the form.
    WhenShown(ChannelForm, [&] {
        asked.file = ChannelForm->FileEdit->text();
        asked.leftDefault = ChannelForm->LeftButton->isDefault();
        asked.rightDefault = ChannelForm->RightButton->isDefault();
        asked.selected =
            ChannelForm->ChannelList->isVisible() ? ChannelForm->ChannelList->currentRow() : -1;
        answer();
    });
    // Through the core, as the wave reader asks.
    try {
        asked.channel = AskChannel("/tmp/x.wav", channels);
    } catch (const TWaveCancelled&) {
        // Turns the exception into a plain value, so a cancelled load can be compared like a
        // channel number.
        asked.channel = kChannelCancelled;
    }
    return asked;
}

// A stereo file: the default button is the channel not taken last time;
// Escape cancels the load and keeps the last choice; a mono file in between
// starts again as at program start.
void DialogsTest::channelDefaultButtonAlternates() {
    struct Step {
        // The button expected to be the default when the form opens, before this step's press.
        QPushButton* expectedDefault;
        QPushButton* pressed; // null: Escape
        int channel;
    };
    // Each row depends on the ones before it. The last channel starts at 0, so Right is proposed;
    // taking Left keeps it 0, so Right is proposed again; taking Right makes it 1, so Left is
    // proposed. Escape and Cancel leave it at 1, so Left stays the default up to the last row.
    const Step steps[] = {
        {ChannelForm->RightButton, ChannelForm->LeftButton, 0},
        {ChannelForm->RightButton, ChannelForm->RightButton, 1},
        {ChannelForm->LeftButton, nullptr, kChannelCancelled},
        {ChannelForm->LeftButton, ChannelForm->CancelButton, kChannelCancelled},
        {ChannelForm->LeftButton, ChannelForm->LeftButton, 0},
    };
    // The last choice outlives a single question, so an earlier test could otherwise decide the
    // first default.
    WaveSignal::LastChannel = 0; // as at program start
    for (const Step& step : steps) {
        const ChannelAsked asked = AskChannelOf(2, [&] {
            if (step.pressed != nullptr)
                QTest::mouseClick(step.pressed, Qt::LeftButton);
            else
                QTest::keyClick(ChannelForm, Qt::Key_Escape);
        });
        QCOMPARE(asked.file, QStringLiteral("/tmp/x.wav"));
        // Both buttons are compared, so a form with two defaults or none fails too.
        QCOMPARE(asked.leftDefault, step.expectedDefault == ChannelForm->LeftButton);
        QCOMPARE(asked.rightDefault, step.expectedDefault == ChannelForm->RightButton);
        QCOMPARE(asked.channel, step.channel);
    }
    // A mono file asks nothing, and the next stereo file proposes Right again,
    // as at program start.
    QCOMPARE(AskChannel("/tmp/mono.wav", 1), 0);
    const ChannelAsked next =
        AskChannelOf(2, [] { QTest::mouseClick(ChannelForm->RightButton, Qt::LeftButton); });
    QVERIFY(next.rightDefault);
    QCOMPARE(next.channel, 1);
    QCOMPARE(ChannelForm->windowTitle(), QStringLiteral("Channel to use"));
}

// More than two channels: the list of them, the one after the last choice
// selected (the first after the last channel); Enter takes the selection,
// Escape cancels.
void DialogsTest::channelListForMoreChannels() {
    // Channels count from 0 and their captions from 1: the last choice is "Channel 4", so row 4,
    // "Channel 5", is proposed.
    WaveSignal::LastChannel = 3;
    QStringList items;
    bool buttonsHidden = false;
    ChannelAsked asked = AskChannelOf(6, [&] {
        for (int k = 0; k < ChannelForm->ChannelList->count(); ++k)
            items << ChannelForm->ChannelList->item(k)->text();
        buttonsHidden = ChannelForm->LeftButton->isHidden() && ChannelForm->RightButton->isHidden();
        // Moves from the proposed row 4 to row 5, which Enter then takes. The result 5 shows that
        // the selection counts and not the proposal.
        QTest::keyClick(ChannelForm->ChannelList, Qt::Key_Down);
        QTest::keyClick(ChannelForm, Qt::Key_Return);
    });
    QCOMPARE(items, (QStringList{"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5",
                                 "Channel 6"}));
    // Still 4, because the row was noted before the Down key moved it.
    QCOMPARE(asked.selected, 4);
    QVERIFY(buttonsHidden);
    QCOMPARE(asked.channel, 5);

    asked = AskChannelOf(6, [] { QTest::keyClick(ChannelForm, Qt::Key_Escape); });
    // The last choice was 5, the final row of six, so the proposal wraps round to row 0.
    QCOMPARE(asked.selected, 0);
    QCOMPARE(asked.channel, kChannelCancelled);
    // Row 0 was selected when Escape was pressed, yet the choice of 5 is kept.
    QCOMPARE(WaveSignal::LastChannel.load(), 5);
    // Channel 6 is beyond a file of 4: the first is proposed.
    asked = AskChannelOf(4, [] { QTest::keyClick(ChannelForm, Qt::Key_Return); });
    QCOMPARE(asked.selected, 0);
    QCOMPARE(asked.channel, 0);
}

// Opens the same form twice. The first run leaves with the focus on Cancel, so the second shows
// that the focus goes back to the edit on each opening and does not stay where it was.
void DialogsTest::valueBoxFocusesValueEveryTime() {
    ValEditForm->ValueEdit->setText(QStringLiteral("12.5"));
    QWidget* focused = nullptr;
    WhenShown(ValEditForm, [&] {
        focused = QApplication::focusWidget();
        // Leave with the focus on a button.
        ValEditForm->CancelButton->setFocus();
        // Space presses the focused button, which closes the form as rejected.
        QTest::keyClick(ValEditForm->CancelButton, Qt::Key_Space);
    });
    QCOMPARE(ValEditForm->exec(), int(QDialog::Rejected));
    QCOMPARE(focused, ValEditForm->ValueEdit);

    QString selected;
    WhenShown(ValEditForm, [&] {
        focused = QApplication::focusWidget();
        // Has to be read before Enter closes the box. The whole text is expected to be selected,
        // so that typing replaces the old value.
        selected = ValEditForm->ValueEdit->selectedText();
        QTest::keyClick(ValEditForm->ValueEdit, Qt::Key_Return);
    });
    QCOMPARE(ValEditForm->exec(), int(QDialog::Accepted));
    QCOMPARE(focused, ValEditForm->ValueEdit);
    QCOMPARE(selected, QStringLiteral("12.5"));
    QCOMPARE(ValEditForm->windowTitle(), QStringLiteral("Change value"));
}

void DialogsTest::optionsStartAsFixed3And6() {
    for (auto group :
         {TOptionsForm::TNumberGroup::ngTime, TOptionsForm::TNumberGroup::ngFrequency}) {
        // The three start values differ from the expected ones, so the comparisons pass only if
        // GetNumberFormat writes each of them.
        TFloatFormat format = TFloatFormat::ffGeneral;
        int precision = -1;
        int digits = -1;
        OptionsForm->GetNumberFormat(group, format, precision, digits);
        QCOMPARE(format, TFloatFormat::ffFixed);
        QCOMPARE(precision, 3);
        QCOMPARE(digits, 6);
    }
    QCOMPARE(OptionsForm->TimeComboBox->currentText(), QStringLiteral("Fixed"));
    // The tests below choose a format by its index in such a list, 0 to 3.
    QCOMPARE(OptionsForm->FreqComboBox->count(), 4);
}

void DialogsTest::spinnersChangeTheirEdits() {
    struct Case {
        TUpDown* upDown;
        QLineEdit* edit;
        // Upper end of the spinner's range: 12 for the precision edits, 15 for the digits edits.
        // The lower end is 0 for all four.
        int max;
    };
    const Case cases[] = {{OptionsForm->UpDown1, OptionsForm->TimePrecEdit, 12},
                          {OptionsForm->UpDown2, OptionsForm->TimeDigEdit, 15},
                          {OptionsForm->UpDown3, OptionsForm->FreqPrecEdit, 12},
                          {OptionsForm->UpDown4, OptionsForm->FreqDigEdit, 15}};
    // Shown without exec(), so the test goes on and can click directly; the window must be active
    // before the input is sent.
    OptionsForm->show();
    OptionsForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(OptionsForm));
    for (const Case& c : cases) {
        int start = c.edit->text().toInt();
        QTest::mouseClick(c.upDown->UpButton, Qt::LeftButton);
        QCOMPARE(c.edit->text(), QString::number(start + 1));
        // Two steps down after one up end one below the start: 3 goes to 4, then 3, then 2.
        QTest::mouseClick(c.upDown->DownButton, Qt::LeftButton);
        QTest::mouseClick(c.upDown->DownButton, Qt::LeftButton);
        QCOMPARE(c.edit->text(), QString::number(start - 1));
        // A typed number is where the next step starts; the range holds.
        c.edit->setText(QString::number(c.max));
        // A step up at the maximum must leave the number as it is, neither passing it nor wrapping
        // to 0.
        QTest::mouseClick(c.upDown->UpButton, Qt::LeftButton);
        QCOMPARE(c.edit->text(), QString::number(c.max));
        c.edit->setText(QStringLiteral("0"));
        // The arrow keys pressed in the edit step the value like the buttons, and stop at 0 in the
        // same way.
        QTest::keyClick(c.edit, Qt::Key_Down);
        QCOMPARE(c.edit->text(), QStringLiteral("0"));
        QTest::keyClick(c.edit, Qt::Key_Up);
        QCOMPARE(c.edit->text(), QStringLiteral("1"));
    }
    QTest::keyClick(OptionsForm, Qt::Key_Escape);
    QVERIFY(!OptionsForm->isVisible());
}

// A bad number raises an error when a value is formatted, not when it is typed. The time group
// reads its own edits, so it still works while the frequency group fails.
void DialogsTest::invalidPrecisionIsReported() {
    OptionsForm->FreqDigEdit->setText(QStringLiteral("six"));
    QCOMPARE(OptionsForm->FormatTime(1.0), std::string("1.000000"));
    try {
        OptionsForm->FormatFrequency(1.0);
        // Reached only if the line above did not throw.
        QFAIL("no error");
    } catch (const PlatformError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'six' is not a valid integer value"));
    }
}

void DialogsTest::formatsFollowTheControls_data() {
    // Index in the format list: 0 fixed, 1 general, 2 exponent, 3 number.
    QTest::addColumn<int>("item");
    // Significant digits kept: 123.456 with 4 becomes 123.5, and two decimals then write 123.50.
    QTest::addColumn<int>("precision");
    // Decimals for fixed and number, but the least number of exponent digits for general and
    // exponent: with 2, 1.5e-7 is written 1.5E-07.
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Fixed rounds to the precision first, then writes the decimals.
    QTest::newRow("fixed") << 0 << 4 << 2 << 123.456 << "123.50";
    // Three significant digits give 0.00123; the leading zeros do not count. Six decimals then pad
    // it to 0.001230.
    QTest::newRow("fixed small") << 0 << 3 << 6 << 0.00123456 << "0.001230";
    // Precision 3 keeps -2.25 whole, and the single decimal rounds the half away from zero.
    QTest::newRow("fixed negative") << 0 << 3 << 1 << -2.25 << "-2.3";
    // A negative value that rounds to zero loses its minus sign.
    QTest::newRow("fixed rounds to zero") << 0 << 3 << 2 << -0.001 << "0.00";
    // Five digits before the point do not fit a precision of 3, so fixed changes to the exponent
    // form.
    QTest::newRow("fixed too wide") << 0 << 3 << 2 << 12345.0 << "1.23E4";
    // Rounding to three digits carries into a new place, 9.999 to 10.0, and the decimals are
    // written after that.
    QTest::newRow("fixed carry") << 0 << 3 << 2 << 9.999 << "10.00";
    QTest::newRow("general") << 1 << 6 << 2 << 1234.5 << "1234.5";
    QTest::newRow("general big") << 1 << 3 << 0 << 1234.5 << "1.23E3";
    QTest::newRow("general small") << 1 << 15 << 0 << 0.00001 << "1E-5";
    QTest::newRow("general digits") << 1 << 3 << 2 << 1.5e-7 << "1.5E-07";
    QTest::newRow("exponent") << 2 << 4 << 2 << 1234.5 << "1.235E+03";
    // The double nearest to 2.675 lies slightly below it, so it rounds down to 2.67; 1234.5 above
    // is exact and rounds up.
    QTest::newRow("half below") << 2 << 3 << 0 << 2.675 << "2.67E+0";
    QTest::newRow("exponent negative") << 2 << 3 << 0 << -0.000123 << "-1.23E-4";
    QTest::newRow("exponent zero") << 2 << 3 << 2 << 0.0 << "0.00E+00";
    QTest::newRow("number") << 3 << 12 << 2 << 1234567.891 << "1,234,567.89";
    // Exactly three digits before the point still fit a precision of 3, and below a thousand there
    // is no separator.
    QTest::newRow("number small") << 3 << 3 << 1 << 999.0 << "999.0";
    QTest::newRow("infinity") << 0 << 3 << 6 << -HUGE_VAL << "-INF";
}

void DialogsTest::formatsFollowTheControls() {
    QFETCH(int, item);
    QFETCH(int, precision);
    QFETCH(int, digits);
    QFETCH(double, value);
    QFETCH(QString, text);
    // Only the time controls are changed, so the frequency text below must keep the starting
    // format.
    OptionsForm->TimeComboBox->setCurrentIndex(item);
    OptionsForm->TimePrecEdit->setText(QString::number(precision));
    OptionsForm->TimeDigEdit->setText(QString::number(digits));
    QCOMPARE(QString::fromStdString(OptionsForm->FormatTime(value)), text);
    // The frequency group keeps its own settings.
    QCOMPARE(QString::fromStdString(OptionsForm->FormatFrequency(2.5)), QStringLiteral("2.500000"));
}

void DialogsTest::saveChangesBoxAnswers_data() {
    QTest::addColumn<int>("button"); // QMessageBox::NoButton: closed by Escape
    QTest::addColumn<int>("answer");
    QTest::newRow("save") << int(QMessageBox::Save) << int(TSaveAnswer::saSave);
    QTest::newRow("discard") << int(QMessageBox::Discard) << int(TSaveAnswer::saDiscard);
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << int(TSaveAnswer::saCancel);
    // Escape must give the same answer as the Cancel button, so closing the box does not discard
    // the changes.
    QTest::newRow("escape") << int(QMessageBox::NoButton) << int(TSaveAnswer::saCancel);
}

void DialogsTest::saveChangesBoxAnswers() {
    QFETCH(int, button);
    QFETCH(int, answer);
    m_pDialogs.reset(); // the Qt dialogs
    QString text;
    QString title;
    bool saveIsDefault = false;
    // WhenShown needs the widget beforehand, but this box exists only once AskSaveChanges has
    // opened it. The timer therefore looks it up as the active modal widget.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        text = box->text();
        title = box->windowTitle();
        // Compares button pointers, and does so before the answer closes the box.
        saveIsDefault = box->defaultButton() == box->button(QMessageBox::Save);
        if (button == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(QMessageBox::StandardButton(button))->click();
    });
    // Blocks until the queued lambda has answered, so the locals it fills in are set when the
    // checks below read them.
    const TSaveAnswer got =
        Dialogs().AskSaveChanges(nullptr, QStringLiteral("Tondra"), QStringLiteral("Save it?"));
    QCOMPARE(int(got), answer);
    QCOMPARE(title, QStringLiteral("Tondra"));
    QCOMPARE(text, QStringLiteral("Save it?"));
    QVERIFY(saveIsDefault);
}

// "Really exit the program?": Enter answers No.
void DialogsTest::yesNoQuestionDefaultsToNo() {
    m_pDialogs.reset(); // the Qt dialogs
    bool noIsDefault = false;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        // Enter presses the default button, so the false result below and noIsDefault confirm each
        // other.
        QTest::keyClick(box, Qt::Key_Return);
    });
    QVERIFY(!Dialogs().AskYesNo(nullptr, QStringLiteral("Tondra"), QStringLiteral("Really?")));
    QVERIFY(noIsDefault);
}

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT is defined
// in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
