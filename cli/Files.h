#pragma once
// Whole-file reading, and the files tondra-run writes.
#include "platform/FileWriter.h"

#include <memory>
#include <optional>
#include <string>

// The bytes of `path` ("-" is standard input); nullopt, with the system's
// reason in `reason`, when it cannot be read.
std::optional<std::string> ReadAllBytes(const std::string& path, std::string& reason);

// A writer for `path`, or for standard output when it is "-" (then called
// "the standard output" in messages).
std::unique_ptr<FileWriter> OpenOutput(const std::string& path, TRunControl* control = nullptr);

// Writes `bytes` to `path` ("-" is standard output) through OpenOutput, to
// the end whatever stop is requested; false, with the system's reason in
// `reason`, when it fails. A regular file keeps its old content when the
// write fails.
bool WriteAllBytes(const std::string& path, const std::string& bytes, std::string& reason);
