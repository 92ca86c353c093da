#pragma once

// JPEG pictures of setup windows, compressed by libjpeg.

#include <QImage>
#include <filesystem>
#include <string>

namespace zentyr {

inline constexpr int kSetupImageQuality = 80;

// Compresses the image (any format; converted to 24-bit RGB) to a JPEG file
// of the given quality, written atomically. Returns an empty string, or why
// it failed.
std::string writeJpeg(const QImage& image, const std::filesystem::path& file, int quality = kSetupImageQuality);

}  // namespace zentyr
