/*
 * Packs the pixels into RGB bytes, lets libpng encode them in memory and passes the result to
 * WriteAllBytes, so a failed encoding returns before the path is touched.
 */
#include "cli/PngFile.h"

#include <png.h>

#include "cli/Files.h"

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels, std::string& reason) {
    // libpng reads by width and height, so `pixels` must hold width * height entries.
    std::vector<png_byte> rgb(3 * pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The casts keep the low 8 bits: 0xff336699 gives 0x33, 0x66, 0x99 and drops the 0xff.
        rgb[3 * i] = static_cast<png_byte>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<png_byte>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<png_byte>(pixels[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The first call measures, the second encodes.
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
        reason = image.message;
        return false;
    }
    std::string bytes(size, '\0');
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
        reason = image.message;
        return false;
    }
    bytes.resize(size);
    return WriteAllBytes(path, bytes, reason);
}
