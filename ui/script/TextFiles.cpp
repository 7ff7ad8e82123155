/*
 * Reads or writes a whole file in one call, and turns a failure into a PlatformError whose text
 * holds the action, the quoted file name and the system's reason.
 */
#include "ui/script/TextFiles.h"

#include "platform/Errors.h"
#include "platform/FileWriter.h"

#include <QFile>
#include <QString>

namespace {

[[noreturn]] void Fail(const char* what, const QString& fileName, const QString& reason) {
    QString text = QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), fileName, reason);
    throw PlatformError(text.toStdString());
}

} // namespace

std::string ReadFileBytes(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Fail("Cannot open file", fileName, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading broke off, so error() must tell a cut-short
    // read from a complete or empty file.
    if (file.error() != QFileDevice::NoError)
        Fail("Cannot read file", fileName, file.errorString());
    return bytes.toStdString();
}

void WriteFileBytes(const QString& fileName, const std::string& bytes) {
    FileWriter file(QFile::encodeName(fileName).toStdString());
    if (!file.IsOpen())
        Fail("Cannot create file", fileName, QString::fromLocal8Bit(file.Reason()));
    // A failed Write skips Commit; either failure is reported the same way.
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit())
        Fail("Cannot write file", fileName, QString::fromLocal8Bit(file.Reason()));
}
