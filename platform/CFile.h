#pragma once
// A C stream that closes itself, for files that are only read (files are
// written through FileWriter).
#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using CFile = std::unique_ptr<std::FILE, FileCloser>;
