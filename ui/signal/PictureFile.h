#pragma once
// Save picture of the signal window's views: the file name asked for (PNG
// or SVG), the picture made in memory for that name and written as every
// file is, a box saying why when it cannot be. Window thread only.
#include <functional>

class QByteArray;
class QString;
class QWidget;

// `bytes` makes the picture for the chosen file name (its ending says the
// format); empty bytes mean it could not be made.
void SavePictureFile(QWidget* parent, const std::function<QByteArray(const QString&)>& bytes);
