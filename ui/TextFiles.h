#pragma once
// Whole files as bytes. Reading fails with a PlatformError naming the file;
// writing goes through a QSaveFile, so a failed write (no permission, full
// disk, missing folder) leaves the old file as it was and fails with a
// PlatformError naming the file.
#include <string>

class QString;

std::string ReadFileBytes(const QString& fileName);
void WriteFileBytes(const QString& fileName, const std::string& bytes);
