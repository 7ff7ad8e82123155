#pragma once
// Whole-file reading and writing as bytes, for tondra-run.
#include <optional>
#include <string>

// The bytes of `path` ("-" is standard input); nullopt when it cannot be read.
std::optional<std::string> ReadAllBytes(const std::string& path);
// Writes `bytes` to `path` ("-" is standard output); false when it fails. A
// regular file keeps its old content when the write fails.
bool WriteAllBytes(const std::string& path, const std::string& bytes);
