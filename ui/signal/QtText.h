#pragma once
// The core's texts (UTF-8 in std::string) as Qt's, and back. Any thread.
#include <QString>

#include <string>

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

inline std::string S(const QString& text) {
    return text.toStdString();
}
