/*
 * Compresses an image to JPEG in memory with libjpeg, then writes the bytes to the file
 * atomically. It returns an empty string on success, or a message saying why it failed. libjpeg's
 * fatal errors do not end the program: they jump back into writeJpeg carrying the library's
 * formatted message.
 */
#include "gui/SetupImage.h"

#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "core/util/Error.h"
#include "core/util/Files.h"

namespace zentyr {

namespace {

// `base` must be the first member, so the library's `err` pointer can be cast back to the whole
// struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Never returns: it formats the message, then jumps to the setjmp in writeJpeg.
void onError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

}  // namespace

std::string writeJpeg(const QImage& source, const std::filesystem::path& file, int quality) {
    if (source.isNull() || source.width() <= 0 || source.height() <= 0) return "the picture is empty";
    // RGB888 rows are three bytes per pixel, which matches `input_components` 3 and JCS_RGB below.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);

    jpeg_compress_struct info{};
    ErrorManager err{};
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Nothing below the setjmp holds an object with a destructor.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return err.message;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates and grows `buffer` itself and sets `size` when compression finishes; the
    // buffer is released with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes a non-const row type but only reads the row here.
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);

    std::string problem;
    try {
        // A write failure is caught and returned as the message, so the buffer is freed on both
        // paths.
        writeFileAtomic(file, std::string_view(reinterpret_cast<const char*>(buffer), size));
    } catch (const std::exception& e) {
        problem = e.what();
    }
    std::free(buffer);
    return problem;
}

}  // namespace zentyr
