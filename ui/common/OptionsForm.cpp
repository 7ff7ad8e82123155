/*
 * Keeps the number settings in the controls themselves: the getters read combo boxes, edits and
 * check boxes at each call, so there is no second copy to keep in step. MakeGroup builds the same
 * set of controls for times and for frequencies, and Groups pairs each set with its key prefix, so
 * that loading and saving agree on the keys. Changes leave as FormatChanged or StrictChanged, also
 * when LoadSettings alters a combo or check box.
 */
#include "ui/common/OptionsForm.h"

#include "platform/Numbers.h"
#include "ui/common/Settings.h"
#include "ui/common/UpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <array>

namespace {

// These limits serve both the spinners and the check on loaded values; keep one source for both,
// or a kept value could lie outside what the spinner can show.
constexpr int kMaxPrecision = 12;
constexpr int kMaxDigits = 15;

// One group's controls under its prefix in the kept settings.
struct TGroupControls {
    // Part of the stored key: "Time" gives "Options/TimePrecision". Changing it orphans the values
    // users have kept.
    const char* prefix;
    QComboBox* combo;
    QLineEdit* precEdit;
    TUpDown* precision;
    QLineEdit* digEdit;
    TUpDown* digits;
};

// The initialisers must follow the field order of TGroupControls; swapping the two spinners would
// still compile and load digits into precision. The form is const but the controls it points to
// are not, so LoadGroup can set them through this too.
std::array<TGroupControls, 2> Groups(const TOptionsForm& form) {
    return {{{"Time", form.TimeComboBox, form.TimePrecEdit, form.UpDown1, form.TimeDigEdit,
              form.UpDown2},
             {"Frequency", form.FreqComboBox, form.FreqPrecEdit, form.UpDown3, form.FreqDigEdit,
              form.UpDown4}}};
}

void LoadGroup(const QSettings& settings, const TGroupControls& group) {
    const QString prefix = QStringLiteral("Options/") + QLatin1String(group.prefix);
    // The format is kept by its text, not its index. A missing key reads as empty text, which
    // findText answers with -1; passing that on would clear the selection.
    const int item =
        group.combo->findText(settings.value(prefix + QStringLiteral("Format")).toString());
    if (item >= 0)
        group.combo->setCurrentIndex(item);
    const QVariant precision = settings.value(prefix + QStringLiteral("Precision"));
    // The current position goes in as the fallback, so a missing or unusable value changes
    // nothing.
    group.precision->SetPosition(
        IntSetting(precision, 0, kMaxPrecision, group.precision->Position()));
    const QVariant digits = settings.value(prefix + QStringLiteral("Digits"));
    group.digits->SetPosition(IntSetting(digits, 0, kMaxDigits, group.digits->Position()));
}

void SaveGroup(QSettings& settings, const TGroupControls& group) {
    const QString prefix = QStringLiteral("Options/") + QLatin1String(group.prefix);
    settings.setValue(prefix + QStringLiteral("Format"), group.combo->currentText());
    // The edits are saved as raw text without conversion, so unfinished input cannot make saving
    // throw; LoadGroup checks it on the way back.
    settings.setValue(prefix + QStringLiteral("Precision"), group.precEdit->text());
    settings.setValue(prefix + QStringLiteral("Digits"), group.digEdit->text());
}

// One group's controls: the format list, then Precision and Digits, each an
// edit with its spinner.
QGroupBox* MakeGroup(QWidget* parent, const QString& title, QComboBox*& combo, QLineEdit*& precEdit,
                     TUpDown*& precUpDown, QLineEdit*& digEdit, TUpDown*& digUpDown) {
    auto* group = new QGroupBox(title, parent);
    combo = new QComboBox(group);
    // The order is a contract: GetNumberFormat uses the index in kFormats and Notation switches on
    // it. The texts are also what SaveGroup stores, so renaming an item makes kept settings miss
    // it.
    combo->addItems({QStringLiteral("Fixed"), QStringLiteral("General"), QStringLiteral("Exponent"),
                     QStringLiteral("Number")});
    combo->setCurrentIndex(0);
    precEdit = new QLineEdit(group);
    // The spinner is given the edit it works on, so the edit has to exist first.
    precUpDown = new TUpDown(precEdit, 0, kMaxPrecision, 3, group);
    digEdit = new QLineEdit(group);
    digUpDown = new TUpDown(digEdit, 0, kMaxDigits, 6, group);

    auto* grid = new QGridLayout(group);
    grid->addWidget(combo, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Precision"), group), 1, 0);
    grid->addWidget(precEdit, 1, 1);
    grid->addWidget(precUpDown, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Digits"), group), 2, 0);
    grid->addWidget(digEdit, 2, 1);
    grid->addWidget(digUpDown, 2, 2);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(4);
    return group;
}

} // namespace

// Qt::Window makes this a window of its own even when it has a parent.
TOptionsForm::TOptionsForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    resize(178, 318);

    GroupBox1 = MakeGroup(this, QStringLiteral("Time format"), TimeComboBox, TimePrecEdit, UpDown1,
                          TimeDigEdit, UpDown2);
    GroupBox2 = MakeGroup(this, QStringLiteral("Frequency format"), FreqComboBox, FreqPrecEdit,
                          UpDown3, FreqDigEdit, UpDown4);
    ClockCheckBox = new QCheckBox(QStringLiteral("&Long times as h:mm:ss.mmm"), this);
    ClockCheckBox->setObjectName(QStringLiteral("ClockCheckBox"));
    ClockCheckBox->setChecked(true);
    ClockCheckBox->setToolTip(QStringLiteral(
        "Times of signals in seconds that last a minute or more, in the rulers and readouts"));
    StrictCheckBox = new QCheckBox(QStringLiteral("&Strict names"), this);
    StrictCheckBox->setObjectName(QStringLiteral("StrictCheckBox"));
    StrictCheckBox->setToolTip(
        QStringLiteral("A run fails at a name that nothing gave a value, and at a call that "
                       "leaves out a parameter keeping a remembered value other than its "
                       "default"));
    CloseButton = new QPushButton(QStringLiteral("&Close"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addWidget(ClockCheckBox);
    layout->addWidget(StrictCheckBox);
    layout->addStretch();
    layout->addLayout(buttons);

    // Connected only after the controls have their start values, so building the form sends no
    // FormatChanged or StrictChanged.
    connect(CloseButton, &QPushButton::clicked, this, &TOptionsForm::CloseButtonClick);
    for (QComboBox* box : {TimeComboBox, FreqComboBox})
        connect(box, &QComboBox::currentIndexChanged, this, &TOptionsForm::FormatChanged);
    // textChanged comes with each keystroke, so FormatChanged can arrive while an edit is empty,
    // say between deleting "3" and typing "5". A listener that then calls GetNumberFormat gets its
    // exception.
    for (QLineEdit* edit : {TimePrecEdit, TimeDigEdit, FreqPrecEdit, FreqDigEdit})
        connect(edit, &QLineEdit::textChanged, this, &TOptionsForm::FormatChanged);
    connect(StrictCheckBox, &QCheckBox::toggled, this, &TOptionsForm::StrictChanged);
    connect(ClockCheckBox, &QCheckBox::toggled, this, &TOptionsForm::FormatChanged);
    // A plain QWidget does not close on Escape as a QDialog does; the shortcut works whichever
    // control of the window has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TOptionsForm::CloseButtonClick);
}

void TOptionsForm::GetNumberFormat(TNumberGroup group, TFloatFormat& format, int& precision,
                                   int& digits) const {
    bool time = group == TNumberGroup::ngTime;
    static constexpr TFloatFormat kFormats[] = {TFloatFormat::ffFixed, TFloatFormat::ffGeneral,
                                                TFloatFormat::ffExponent, TFloatFormat::ffNumber};
    int item = (time ? TimeComboBox : FreqComboBox)->currentIndex();
    // currentIndex() is -1 with nothing selected, and the caller's format then stands.
    if (item >= 0 && item < 4)
        format = kFormats[item];
    // Converted in this order, so when the digits text fails, format and precision have already
    // been overwritten.
    precision = StrToInt((time ? TimePrecEdit : FreqPrecEdit)->text().toStdString());
    digits = StrToInt((time ? TimeDigEdit : FreqDigEdit)->text().toStdString());
}

std::string TOptionsForm::FormatValue(TNumberGroup group, double value) const {
    // Used only when the combo box has no selection; the zeros below are always replaced or the
    // call throws. With the start settings, FormatTime(1.5) ends as FloatToStrF(1.5, ffFixed, 3,
    // 6).
    TFloatFormat format = TFloatFormat::ffGeneral;
    int precision = 0;
    int digits = 0;
    GetNumberFormat(group, format, precision, digits);
    return FloatToStrF(value, format, precision, digits);
}

std::string TOptionsForm::FormatTime(double value) const {
    return FormatValue(TNumberGroup::ngTime, value);
}

std::string TOptionsForm::FormatFrequency(double value) const {
    return FormatValue(TNumberGroup::ngFrequency, value);
}

// Looks only at the combo box, so unlike GetNumberFormat it works with unfinished text in the
// edits. Items 0 and 3, and no selection, fall to the fixed notation.
TTickNotation TOptionsForm::Notation(TNumberGroup group) const {
    switch ((group == TNumberGroup::ngTime ? TimeComboBox : FreqComboBox)->currentIndex()) {
    case 1:
        return TTickNotation::tnAuto;
    case 2:
        return TTickNotation::tnExponent;
    default:
        return TTickNotation::tnFixed;
    }
}

bool TOptionsForm::ClockTimes() const {
    return ClockCheckBox->isChecked();
}

bool TOptionsForm::StrictNames() const {
    return StrictCheckBox->isChecked();
}

void TOptionsForm::LoadSettings(const QSettings& settings) {
    for (const TGroupControls& group : Groups(*this))
        LoadGroup(settings, group);
    // setChecked sends toggled only on a real change, so loading the state already shown triggers
    // no signal.
    ClockCheckBox->setChecked(
        BoolSetting(settings.value(QStringLiteral("Options/ClockTimes")), ClockTimes()));
    StrictCheckBox->setChecked(
        BoolSetting(settings.value(QStringLiteral("Options/StrictNames")), StrictNames()));
}

void TOptionsForm::SaveSettings(QSettings& settings) const {
    for (const TGroupControls& group : Groups(*this))
        SaveGroup(settings, group);
    settings.setValue(QStringLiteral("Options/ClockTimes"), ClockTimes());
    settings.setValue(QStringLiteral("Options/StrictNames"), StrictNames());
}

// Only hides: the controls hold the settings and must go on answering the getters while the window
// is closed.
void TOptionsForm::CloseButtonClick() {
    hide();
}
