/*
 * Locates and opens the INI file, and moves window places and simple values in and out of it.
 * Reading distrusts the stored data: a place must have the right type and plausible numbers before
 * the window is touched, and the value readers return the caller's fallback for what they cannot
 * accept.
 */
#include "ui/common/Settings.h"

#include <QStandardPaths>
#include <QWidget>

#include <cstdlib>

namespace {

// Larger than any screen: a size beyond it is not one the program wrote.
constexpr int kMaxExtent = 1 << 15;

QString PlaceKey(const QWidget* window) {
    return QStringLiteral("Windows/") + window->objectName();
}

} // namespace

QString SettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tondra/tondra.ini");
}

std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(SettingsFile(), QSettings::IniFormat);
}

bool RestoreWindowPlace(QSettings& settings, QWidget* window) {
    // A missing key yields an invalid QVariant, which fails the type check below like a wrongly
    // typed one.
    const QVariant value = settings.value(PlaceKey(window));
    if (value.typeId() != QMetaType::QRect)
        return false;
    const QRect place = value.toRect();
    if (place.width() < 1 || place.height() < 1 || place.width() > kMaxExtent ||
        place.height() > kMaxExtent || std::abs(place.left()) > kMaxExtent ||
        std::abs(place.top()) > kMaxExtent)
        return false;
    window->resize(place.size());
    window->move(place.topLeft());
    return true;
}

void SaveWindowPlace(QSettings& settings, const QWidget* window) {
    // No native window exists until the widget is first shown or otherwise created.
    if (window->windowHandle() == nullptr)
        return;
    // pos() includes the frame and size() does not, matching what move() and resize() take when
    // the place is restored.
    settings.setValue(PlaceKey(window), QRect(window->pos(), window->size()));
}

int IntSetting(const QVariant& value, int min, int max, int fallback) {
    bool ok = false;
    // Goes through text because an INI file gives plain values back as strings; "12x" or an empty
    // entry clears ok. The fallback itself is not checked against the range.
    const int number = value.toString().toInt(&ok);
    return ok && number >= min && number <= max ? number : fallback;
}

bool BoolSetting(const QVariant& value, bool fallback) {
    // The match is exact: "True" or "1" gives the fallback.
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}
