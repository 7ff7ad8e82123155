#pragma once
// PNG files of pictures, for tondra-run's --spectrogram: libpng encodes the
// picture in memory, then the bytes are written as every file of the
// program is (platform/FileWriter.h), so a failed write keeps the old file.
#include <cstdint>
#include <string>
#include <vector>

// Writes the pixels (0xffRRGGBB, row after row, width x height) as an 8-bit
// RGB PNG file; false, with the reason in `reason`, when it fails.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels, std::string& reason);
