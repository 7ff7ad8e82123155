#pragma once
// Whole files as bytes. Reading fails with a PlatformError naming the file;
// writing goes through the core's FileWriter, so a failed write (no
// permission, full disk, missing folder) leaves the old file as it was and
// fails with a PlatformError naming the file and the system's reason. Any
// thread.
#include <string>

class QString;

std::string ReadFileBytes(const QString& fileName);
void WriteFileBytes(const QString& fileName, const std::string& bytes);
