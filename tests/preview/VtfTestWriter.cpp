/*
 * Builds VTF texture files for the preview tests. encode turns an image, converted to RGBA, into
 * the bytes of one format: DXT blocks from libsquish, or one byte per kept channel. expected gives
 * the image a reader should decode from those bytes. write lays out the header, an optional 16 ×
 * 16 DXT1 thumbnail and the image data. Every mip level, frame, face and slice is filled with a
 * magenta decoy, except the first slot of the largest level. For 7.3 and later, resource directory
 * entries point at the thumbnail and image offsets, which follow from the header size.
 */
#include "VtfTestWriter.h"

#include <QtEndian>

#include <squish.h>

#include <cstring>
#include <stdexcept>

namespace vtftest {

namespace {

// Memory order of the uncompressed formats of four or three 8-bit channels.
const char *channelOrder(qint32 format)
{
    // Null means the format has no plain byte-per-channel layout. encode then falls to its own
    // switch, and expected forces no alpha. An 'X' letter writes a filler byte and marks the
    // format as having no alpha.
    switch (format) {
    case 0:
        return "RGBA";
    case 1:
        return "ABGR";
    case 2:
        return "RGB";
    case 3:
        return "BGR";
    case 11:
        return "ARGB";
    case 12:
        return "BGRA";
    case 16:
        return "BGRX";
    case 23:
        return "RGBA"; // UVWQ
    case 26:
        return "RGBX"; // UVLX
    default:
        return nullptr;
    }
}

// Non-zero only for the block-compressed formats, and 13 and 20 both give DXT1. A zero result is
// what makes encode take the uncompressed path.
int squishFlags(qint32 format)
{
    switch (format) {
    case 13:
    case 20:
        return squish::kDxt1;
    case 14:
        return squish::kDxt3;
    case 15:
        return squish::kDxt5;
    default:
        return 0;
    }
}

// Writes little-endian at a byte offset. The caller must already have sized out to hold the field,
// as write does by allocating the whole header first.
void putU16(QByteArray &out, int at, quint16 v)
{
    qToLittleEndian(v, out.data() + at);
}
void putU32(QByteArray &out, int at, quint32 v)
{
    qToLittleEndian(v, out.data() + at);
}

QImage decoy(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(QColor(255, 0, 255));
    return image;
}

} // namespace

// Converting to RGBA8888 first means p[0..3] are always R, G, B, A, whatever the source format
// was.
QByteArray encode(const QImage &source, qint32 format)
{
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    const int w = image.width();
    const int h = image.height();
    // The rows are packed into one buffer of w * 4 bytes per row for squish, which writes
    // GetStorageRequirements bytes. For example, 8 × 8 in DXT1 is four 4 × 4 blocks of 8 bytes, 32
    // bytes in all.
    if (const int flags = squishFlags(format)) {
        QByteArray rgba;
        for (int y = 0; y < h; ++y)
            rgba.append(reinterpret_cast<const char *>(image.constScanLine(y)), w * 4);
        QByteArray blocks(squish::GetStorageRequirements(w, h, flags), Qt::Uninitialized);
        squish::CompressImage(reinterpret_cast<const squish::u8 *>(rgba.constData()), w, h, blocks.data(), flags);
        return blocks;
    }
    QByteArray out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uchar *p = image.constScanLine(y) + x * 4;
            const char r = char(p[0]), g = char(p[1]), b = char(p[2]), a = char(p[3]);
            // The letters of the order pick each output byte, so BGRA writes b, g, r, a, and X
            // writes 0x5A.
            if (const char *order = channelOrder(format)) {
                for (const char *c = order; *c; ++c)
                    out.append(*c == 'R' ? r : *c == 'G' ? g : *c == 'B' ? b : *c == 'A' ? a : char(0x5A));
                continue;
            }
            // The remaining one- and two-channel formats keep only the channels listed. Any other
            // format number throws rather than writing nothing.
            switch (format) {
            case 5:
                out.append(r);
                break; // I8
            case 6:
                out.append(r).append(a);
                break; // IA88
            case 8:
                out.append(a);
                break; // A8
            case 22:
                out.append(r).append(g);
                break; // UV88
            default:
                throw std::invalid_argument("vtftest::encode: no encoder for this format");
            }
        }
    }
    return out;
}

// Mirrors what encode keeps. I8 spreads red to grey with full alpha, IA88 spreads red and keeps
// alpha, A8 zeroes the colour, and UV88 drops blue and forces alpha. Formats whose order lacks A
// become fully opaque.
QImage expected(const QImage &source, qint32 format)
{
    QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    const char *order = channelOrder(format);
    const bool opaque = (order != nullptr && std::strchr(order, 'A') == nullptr);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            uchar *p = image.scanLine(y) + x * 4;
            switch (format) {
            case 5:
                p[1] = p[2] = p[0], p[3] = 255;
                break;
            case 6:
                p[1] = p[2] = p[0];
                break;
            case 8:
                p[0] = p[1] = p[2] = 0;
                break;
            case 22:
                p[2] = 0, p[3] = 255;
                break;
            default:
                if (opaque)
                    p[3] = 255;
            }
        }
    }
    return image;
}

QByteArray write(const QImage &image, const Layout &layout)
{
    const int w = image.width();
    const int h = image.height();
    const bool resources = layout.minor >= 3;
    const bool envMap = layout.flags & 0x4000;
    // Environment maps hold seven faces before 7.5 and six from 7.5. Depth counts only from 7.2,
    // so earlier files always have one slice.
    const int faces = envMap ? (layout.minor < 5 ? 7 : 6) : 1;
    const int depth = layout.minor >= 2 ? layout.depth : 1;

    QByteArray thumbnail;
    if (layout.thumbnail)
        thumbnail = encode(decoy(16, 16), 13);

    QByteArray data;
    // Levels run from smallest to largest, each nesting frames, then faces, then slices, so the
    // real image lands in the last level's first slot. Sizes halve per level but never drop below
    // 1: a 16 × 4 image at mip 3 is 2 × 1.
    for (int mip = layout.mipCount - 1; mip >= 0; --mip) {
        const int mw = std::max(1, w >> mip);
        const int mh = std::max(1, h >> mip);
        const int md = std::max(1, depth >> mip);
        for (int frame = 0; frame < layout.frames; ++frame)
            for (int face = 0; face < faces; ++face)
                for (int slice = 0; slice < md; ++slice)
                    data += (mip == 0 && frame == 0 && face == 0 && slice == 0) ? encode(image, layout.format)
                                                                                : encode(decoy(mw, mh), layout.format);
    }

    // There is an optional thumbnail, the image and an optional extra entry, each taking 8 bytes
    // after the 80-byte header. So 7.3 with all three has a 104-byte header.
    const int resourceCount = resources ? (layout.thumbnail ? 1 : 0) + 1 + (layout.extraResource ? 1 : 0) : 0;
    const int headerSize = layout.minor >= 3 ? 80 + 8 * resourceCount : layout.minor == 2 ? 80 : 64;
    QByteArray out(headerSize, '\0');
    std::memcpy(out.data(), "VTF\0", 4);
    putU32(out, 4, 7);
    putU32(out, 8, quint32(layout.minor));
    putU32(out, 12, quint32(headerSize));
    putU16(out, 16, quint16(w));
    putU16(out, 18, quint16(h));
    putU32(out, 20, layout.flags);
    putU16(out, 24, quint16(layout.frames));
    putU16(out, 26, 0); // first frame
    const float bumpScale = 1.0f;
    std::memcpy(out.data() + 48, &bumpScale, 4);
    putU32(out, 52, quint32(layout.format));
    out[56] = char(layout.mipCount);
    // With a thumbnail these are format 13 and 16 × 16; without one, format 0xFFFFFFFF and size
    // zero.
    putU32(out, 57, layout.thumbnail ? 13u : 0xFFFFFFFFu);
    out[61] = char(layout.thumbnail ? 16 : 0);
    out[62] = char(layout.thumbnail ? 16 : 0);
    if (layout.minor >= 2)
        putU16(out, 63, quint16(layout.depth));
    if (resources) {
        putU32(out, 68, quint32(resourceCount));
        int entry = ResourceDirectory;
        // Writes one 8-byte entry (3-byte tag, flags byte, 32-bit value) and moves entry on,
        // starting at ResourceDirectory.
        const auto resource = [&](const char tag[3], quint8 flags, quint32 value) {
            std::memcpy(out.data() + entry, tag, 3);
            out[entry + 3] = char(flags);
            putU32(out, entry + 4, value);
            entry += 8;
        };
        if (layout.extraResource)
            resource("CRC", 0x02, 0x12345678);
        // The thumbnail starts right after the header and the image right after the thumbnail,
        // matching the order of the final concatenation.
        if (layout.thumbnail)
            resource("\x01\0\0", 0, quint32(headerSize));
        resource("\x30\0\0", 0, quint32(headerSize + thumbnail.size()));
    }
    return out + thumbnail + data;
}

} // namespace vtftest
