#pragma once
// "Options": how times and frequencies are written as numbers. The settings
// live in the controls and are kept between starts (LoadSettings,
// SaveSettings); on a first start they are format "Fixed", precision 3,
// digits 6 in both groups. The plot's rulers write
// times and frequencies in the notation of the group's format (Notation),
// with the digits their step needs, and redraw when FormatChanged says a
// control changed. "Strict names" (off at start) makes the script runs
// strict: a name that nothing gave a value, and a call leaving out a
// parameter that keeps a remembered value other than its default, fail their
// statement. Window thread only.
#include "platform/FloatFormat.h"
#include "signal/PlotTicks.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QSettings;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TUpDown;

class TOptionsForm : public QWidget {
    Q_OBJECT
public:
    enum class TNumberGroup { ngTime, ngFrequency };

    explicit TOptionsForm(QWidget* parent = nullptr);

    // Reads the group's controls. With no item selected in the combo box,
    // `format` keeps what the caller passed. Precision and digits are the
    // edits' texts converted strictly: a PlatformError
    // "'%s' is not a valid integer value" when one is not an integer.
    void GetNumberFormat(TNumberGroup group, TFloatFormat& format, int& precision,
                         int& digits) const;
    std::string FormatTime(double value) const;
    std::string FormatFrequency(double value) const;
    // The notation of the group's format: "Fixed" and "Number" fixed,
    // "Exponent" scientific, "General" whichever is shorter.
    TTickNotation Notation(TNumberGroup group) const;
    bool StrictNames() const;
    // Times of a signal in seconds at least a minute long as h:mm:ss.mmm
    // in the rulers and readouts (on at start).
    bool ClockTimes() const;

    // The controls from the kept settings: each one that reads back as a
    // valid value (a listed format, a precision or digits within its
    // spinner's range, a flag) is set, the others keep what they show.
    void LoadSettings(const QSettings& settings);
    void SaveSettings(QSettings& settings) const;

    QGroupBox* GroupBox1;
    QComboBox* TimeComboBox;
    QLineEdit* TimePrecEdit;
    TUpDown* UpDown1;
    QLineEdit* TimeDigEdit;
    TUpDown* UpDown2;
    QGroupBox* GroupBox2;
    QComboBox* FreqComboBox;
    QLineEdit* FreqPrecEdit;
    TUpDown* UpDown3;
    QLineEdit* FreqDigEdit;
    TUpDown* UpDown4;
    QCheckBox* ClockCheckBox;
    QCheckBox* StrictCheckBox;
    QPushButton* CloseButton;

signals:
    void FormatChanged();
    void StrictChanged();

private slots:
    void CloseButtonClick();

private:
    std::string FormatValue(TNumberGroup group, double value) const;
};
