#pragma once
// What the program keeps between starts: an INI file, Tondra/tondra.ini in
// the user's config folder ($XDG_CONFIG_HOME, by default ~/.config), read
// when the forms are built and written when they go. A value that does not
// read back as what was written (a hand-edited or damaged file) is ignored
// and the default stays. Window thread only.
#include <QSettings>

#include <memory>

class QWidget;

// The file's path, read from the environment at each call.
QString SettingsFile();
std::unique_ptr<QSettings> OpenSettings();

// A window's place is kept under its object name: its frame's top-left and
// its size. Restoring sets them only from a valid entry (true then); the
// window is fitted to the screen's free area once it is shown. A window
// never shown is not saved.
bool RestoreWindowPlace(QSettings& settings, QWidget* window);
void SaveWindowPlace(QSettings& settings, const QWidget* window);

// The integer that `value` holds within [min, max], or `fallback`.
int IntSetting(const QVariant& value, int min, int max, int fallback);
// The flag that `value` holds ("true" or "false"), or `fallback`.
bool BoolSetting(const QVariant& value, bool fallback);
