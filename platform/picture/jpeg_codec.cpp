#include "platform/picture/picture_codecs.h"
#include "platform/picture/picture_encoding.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <vector>

namespace {

// libjpeg's default error handler calls exit(); this one jumps back to the decoder instead.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void failJpeg(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings are silent, except running out of data: a truncated file is a failed download, not a picture.
void noteJpegMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        failJpeg(info);
}

// A progressive file can carry endless scans that each cost a full pass; real images use a dozen or so.
constexpr int kMaxScans = 500;

void limitScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        failJpeg(info);
}

void setUpErrors(j_common_ptr info, JpegErrors& errors)
{
    info->err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failJpeg;
    errors.manager.emit_message = noteJpegMessage;
    errors.manager.output_message = [](j_common_ptr) {};
}

void cmykToRgba(const std::uint8_t* cmyk, std::uint8_t* rgba, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
        // Adobe writes CMYK inverted (0 = full ink); other writers store ink amounts directly.
        const int c = inverted ? cmyk[0] : 255 - cmyk[0];
        const int m = inverted ? cmyk[1] : 255 - cmyk[1];
        const int y = inverted ? cmyk[2] : 255 - cmyk[2];
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        rgba[0] = static_cast<std::uint8_t>(c * k / 255);
        rgba[1] = static_cast<std::uint8_t>(m * k / 255);
        rgba[2] = static_cast<std::uint8_t>(y * k / 255);
        rgba[3] = 255;
    }
}

// The decoding steps between setjmp and the end; any libjpeg error jumps out of here.
bool readJpeg(jpeg_decompress_struct& info, ByteSpan bytes, PictureFrame& frame, std::vector<std::uint8_t>& row)
{
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&info);
    // Checked before jpeg_start_decompress, which is where libjpeg allocates for the whole image.
    if (!pictureSizeAllowed(info.output_width, info.output_height))
        return false;
    frame = blankFrame(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (cmyk)
        row.resize(static_cast<std::size_t>(info.output_width) * 4);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        std::uint8_t* target = frame.rgba.data() + static_cast<std::size_t>(info.output_scanline) * frame.width * 4;
        JSAMPROW rows[1] = {cmyk ? row.data() : target};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        if (cmyk)
            cmykToRgba(row.data(), target, frame.width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

bool decodeJpeg(ByteSpan bytes, Picture& out)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    setUpErrors(reinterpret_cast<j_common_ptr>(&info), errors);
    jpeg_progress_mgr progress;
    // Objects with destructors live outside the setjmp frame so that a longjmp skips nothing.
    PictureFrame frame;
    std::vector<std::uint8_t> row;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    progress.progress_monitor = limitScans;
    info.progress = &progress;
    const bool decoded = readJpeg(info, bytes, frame, row);
    jpeg_destroy_decompress(&info);
    if (!decoded)
        return false;
    out.frames.push_back(std::move(frame));
    return true;
}

Bytes encodeJpeg(const PictureFrame& frame, int quality)
{
    if (!pictureSizeAllowed(frame.width, frame.height) || frame.width > 65500 || frame.height > 65500 ||
        frame.rgba.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4)
        return {};
    jpeg_compress_struct info;
    JpegErrors errors;
    setUpErrors(reinterpret_cast<j_common_ptr>(&info), errors);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(frame.width);
    info.image_height = static_cast<JDIMENSION>(frame.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<std::uint8_t*>(frame.rgba.data()) +
                            static_cast<std::size_t>(info.next_scanline) * frame.width * 4};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}
