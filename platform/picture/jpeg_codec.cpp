#include "platform/picture/picture_codecs.h"
#include "platform/picture/picture_encoding.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <optional>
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

// `cmyk` and `rgba` may be the same row: each pixel is read whole before it is written.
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

// The smallest of libjpeg's scales n/8 at which the picture still covers the limit on both sides.
unsigned scaleEighthsFor(const jpeg_decompress_struct& info, const DecodeLimit& limit)
{
    auto eighthsFor = [](std::int64_t side, std::int64_t target) {
        if (side <= target)
            return std::int64_t{8};
        return std::clamp<std::int64_t>((8 * target + side - 1) / side, 1, 8);
    };
    return static_cast<unsigned>(std::max(eighthsFor(info.image_width, limit.maxWidth), eighthsFor(info.image_height, limit.maxHeight)));
}

// What a multi-scan decode keeps of the whole image: every component's coefficient blocks, 128 bytes
// each, in whole rows and columns of its sampling factors (as libjpeg lays them out).
std::int64_t coefficientBytes(const jpeg_decompress_struct& info)
{
    std::int64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const std::int64_t h = std::max(component.h_samp_factor, 1), v = std::max(component.v_samp_factor, 1);
        const std::int64_t columns = (std::int64_t{component.width_in_blocks} + h - 1) / h * h;
        const std::int64_t rows = (std::int64_t{component.height_in_blocks} + v - 1) / v * v;
        bytes += columns * rows * static_cast<std::int64_t>(sizeof(JBLOCK));
    }
    return bytes;
}

// The pieces a decode fills; they live outside the setjmp frame.
struct JpegOutput {
    PictureFrame frame;
    std::vector<std::uint8_t> row;
    std::optional<BoxReducer> reducer;
};

// The decoding steps between setjmp and the end; any libjpeg error jumps out of here.
bool readJpeg(jpeg_decompress_struct& info, ByteSpan bytes, const DecodeLimit& limit, JpegOutput& out)
{
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    if (limit.limits()) {
        // Scaling makes the output small, not the coefficients a multi-scan file keeps meanwhile.
        if (jpeg_has_multiple_scans(&info)) {
            if (coefficientBytes(info) > kMaxLimitedJpegCoefficientBytes)
                return false;
            // Should the reckoning above ever fall short, libjpeg fails rather than take more.
            info.mem->max_memory_to_use = 2 * kMaxLimitedJpegCoefficientBytes;
        }
        info.scale_num = scaleEighthsFor(info, limit);
        info.scale_denom = 8;
    }
    jpeg_calc_output_dimensions(&info);
    // Checked before jpeg_start_decompress, which is where libjpeg allocates for the whole image.
    if (!pictureSizeAllowed(info.output_width, info.output_height))
        return false;
    const Reduction reduction = reductionFor(info.output_width, info.output_height, limit);
    if (reduction.reduces())
        out.reducer.emplace(reduction);
    else
        out.frame = blankFrame(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    const int width = static_cast<int>(info.output_width);
    const bool throughRow = cmyk || out.reducer;
    if (throughRow)
        out.row.resize(static_cast<std::size_t>(width) * 4);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const JDIMENSION y = info.output_scanline;
        std::uint8_t* target = throughRow ? out.row.data() : out.frame.rgba.data() + static_cast<std::size_t>(y) * width * 4;
        JSAMPROW rows[1] = {target};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        if (cmyk)
            cmykToRgba(target, target, width, info.saw_Adobe_marker);
        if (out.reducer)
            out.reducer->addRow(y, target, width);
        else if (throughRow)
            std::copy(out.row.begin(), out.row.end(), out.frame.rgba.begin() + static_cast<std::ptrdiff_t>(y) * width * 4);
    }
    jpeg_finish_decompress(&info);
    if (out.reducer)
        out.frame = out.reducer->frame();
    return true;
}

} // namespace

bool decodeJpeg(ByteSpan bytes, Picture& out, const DecodeLimit& limit)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    setUpErrors(reinterpret_cast<j_common_ptr>(&info), errors);
    jpeg_progress_mgr progress;
    // Objects with destructors live outside the setjmp frame so that a longjmp skips nothing.
    JpegOutput output;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    progress.progress_monitor = limitScans;
    info.progress = &progress;
    const bool decoded = readJpeg(info, bytes, limit, output);
    jpeg_destroy_decompress(&info);
    if (!decoded)
        return false;
    out.frames.push_back(std::move(output.frame));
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
