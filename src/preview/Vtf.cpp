// Decoding the game's textures (VTF 7.0 to 7.5) for a preview: the largest
// mip level of frame 0, face 0, slice 0.
//
// File layout: a header (80 bytes from 7.2 on, 64 before), in 7.3 and later
// followed by a resource directory of 8-byte entries (3-byte tag, flags,
// offset) that says where the low- and high-resolution images lie; before
// 7.3 the low-resolution thumbnail follows the header and the high-resolution
// data follows the thumbnail. The high-resolution data holds every mip level
// from the smallest to the largest, each level holding every frame, each frame
// every face, each face every depth slice.
//
// Everything read from the file is checked before it is used, and every size
// is computed in qint64 with overflow checks: a hostile file can say 255 mip
// levels of 65535 × 65535 pixels with 65535 frames and slices.
#include "preview/Vtf.h"

#include "preview/Preview.h"
#include "preview/SizeText.h"

#include <QtEndian>
#include <QtNumeric>
#include <qfloat16.h>

#include <squish.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace preview {

namespace vtf {

// Maps a header's format number to its display name; decode uses an empty result to tell an
// unknown number apart from a known format it cannot show, such as P8.
QString formatName(qint32 format)
{
    switch (format) {
    case RGBA8888:
        return QStringLiteral("RGBA8888");
    case ABGR8888:
        return QStringLiteral("ABGR8888");
    case RGB888:
        return QStringLiteral("RGB888");
    case BGR888:
        return QStringLiteral("BGR888");
    case RGB565:
        return QStringLiteral("RGB565");
    case I8:
        return QStringLiteral("I8");
    case IA88:
        return QStringLiteral("IA88");
    case P8:
        return QStringLiteral("P8");
    case A8:
        return QStringLiteral("A8");
    case RGB888_BLUESCREEN:
        return QStringLiteral("RGB888 blue screen");
    case BGR888_BLUESCREEN:
        return QStringLiteral("BGR888 blue screen");
    case ARGB8888:
        return QStringLiteral("ARGB8888");
    case BGRA8888:
        return QStringLiteral("BGRA8888");
    case DXT1:
        return QStringLiteral("DXT1");
    case DXT3:
        return QStringLiteral("DXT3");
    case DXT5:
        return QStringLiteral("DXT5");
    case BGRX8888:
        return QStringLiteral("BGRX8888");
    case BGR565:
        return QStringLiteral("BGR565");
    case BGRX5551:
        return QStringLiteral("BGRX5551");
    case BGRA4444:
        return QStringLiteral("BGRA4444");
    case DXT1_ONEBITALPHA:
        return QStringLiteral("DXT1 with 1-bit alpha");
    case BGRA5551:
        return QStringLiteral("BGRA5551");
    case UV88:
        return QStringLiteral("UV88");
    case UVWQ8888:
        return QStringLiteral("UVWQ8888");
    case RGBA16161616F:
        return QStringLiteral("RGBA16161616F");
    case RGBA16161616:
        return QStringLiteral("RGBA16161616");
    case UVLX8888:
        return QStringLiteral("UVLX8888");
    default:
        return {};
    }
}

namespace {

// Bytes per pixel of the uncompressed formats; 0 for compressed or unknown ones.
int pixelBytes(qint32 format)
{
    // Every format listed here has a case in convertUncompressed, whose default is unreachable;
    // adding a format here without a case there breaks that rule.
    switch (format) {
    case I8:
    case A8:
        return 1;
    case RGB565:
    case IA88:
    case BGR565:
    case BGRX5551:
    case BGRA4444:
    case BGRA5551:
    case UV88:
        return 2;
    case RGB888:
    case BGR888:
    case RGB888_BLUESCREEN:
    case BGR888_BLUESCREEN:
        return 3;
    case RGBA8888:
    case ABGR8888:
    case ARGB8888:
    case BGRA8888:
    case BGRX8888:
    case UVWQ8888:
    case UVLX8888:
        return 4;
    case RGBA16161616F:
    case RGBA16161616:
        return 8;
    default:
        return 0;
    }
}

// Bytes per 4 × 4 block of the compressed formats; 0 for every other format, which sends
// imageBytes and decode down the uncompressed path.
int dxtBlockBytes(qint32 format)
{
    switch (format) {
    case DXT1:
    case DXT1_ONEBITALPHA:
        return 8;
    case DXT3:
    case DXT5:
        return 16;
    default:
        return 0;
    }
}

} // namespace

// Compressed formats count whole blocks, at least one each way, so even a 1 × 1 level takes a full
// block. DXT5 at 130 × 66 is 33 × 17 blocks of 16 bytes, 8976 bytes; BGR888 at the same size is
// 130 × 66 × 3, 25740 bytes. A format with neither a block size nor a pixel size, P8 among them,
// gives -1.
qint64 imageBytes(qint32 format, qint64 width, qint64 height)
{
    if (const int block = dxtBlockBytes(format))
        return std::max<qint64>(1, (width + 3) / 4) * std::max<qint64>(1, (height + 3) / 4) * block;
    if (const int pixel = pixelBytes(format))
        return width * height * pixel;
    return -1;
}

} // namespace vtf

namespace {

using namespace vtf;

// The reads in readHeader stop at these offsets, so a read added further on needs the matching
// constant raised, or need() no longer covers it.
constexpr qint64 HeaderFieldsEnd72 = 65; // through the depth field
constexpr qint64 HeaderFieldsEnd70 = 63; // through the thumbnail's height
// The resource count sits at byte 68 and the first 8-byte entry starts here, so even a directory
// with no entries needs an 80-byte file.
constexpr qint64 ResourceDirectoryStart = 80;
// Capping the count keeps the directory scan and its need() bound small before any entry is read.
constexpr quint32 MaxResources = 32; // the game's own upper bound
// A bit in an entry's fourth byte; set on the high-resolution entry, it is treated as damage.
constexpr quint32 ResourceNoData = 0x02;

// The failure that ends decoding, with the text for the user.
struct Failure {
    QString message;
};

// GCC's sanitizer builds follow QByteArray::constData() into the one-byte
// array it returns for an empty array and warn about every read here, not
// seeing that the bounds were checked first against size().
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
// A read-only view of the file's bytes with no bounds checks of its own: every read must follow a
// need() that covers it. It holds a reference, so the QByteArray must outlive it; decode keeps
// both for the whole call.
class Bytes {
public:
    explicit Bytes(const QByteArray &data) : m_data(data) {}
    qint64 size() const { return m_data.size(); }
    // Unchecked pointer to the byte at offset; decode also uses it to reach the image data once
    // that data's end has been checked.
    const uchar *at(qint64 offset) const { return reinterpret_cast<const uchar *>(m_data.constData()) + offset; }

    // The little-endian value at offset; the caller has checked the bounds.
    quint8 u8(qint64 offset) const { return *at(offset); }
    quint16 u16(qint64 offset) const { return qFromLittleEndian<quint16>(at(offset)); }
    quint32 u32(qint64 offset) const { return qFromLittleEndian<quint32>(at(offset)); }

private:
    const QByteArray &m_data;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Every damage message goes through this text; callers of damaged() pass a lowercase clause that
// reads on after the colon.
const QString Damaged =
    QStringLiteral("The texture is damaged: %1. Reinstall the mod or ask its author for an intact copy.");

// Ends decoding by throwing Failure; only decodeVtf catches it, so every function that can reach
// this must be called through decodeVtf.
[[noreturn]] void fail(const QString &message)
{
    throw Failure{message};
}

[[noreturn]] void damaged(const QString &what)
{
    fail(Damaged.arg(what));
}

// Any overflow counts as damage, since no real file holds that many bytes; decode chains these for
// level size × depth × faces × frames.
qint64 checkedMul(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (qMulOverflow(a, b, &out))
        damaged(QStringLiteral("its sizes add up to more than any file can hold"));
    return out;
}

qint64 checkedAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (qAddOverflow(a, b, &out))
        damaged(QStringLiteral("its sizes add up to more than any file can hold"));
    return out;
}

// end is an exclusive byte count from the start: need(bytes, 12, ...) passes for a file of exactly
// 12 bytes, whose last readable byte is 11.
void need(const Bytes &bytes, qint64 end, const char *what)
{
    if (end > bytes.size())
        damaged(QStringLiteral("it ends after %1 bytes, inside its %2").arg(bytes.size()).arg(QLatin1String(what)));
}

// Header fields widened to qint64 for the size arithmetic; frames, faces and depth default to 1 so
// files without them multiply through unchanged.
struct Header {
    quint32 minor = 0;
    qint64 headerSize = 0;
    qint64 width = 0;
    qint64 height = 0;
    quint32 flags = 0;
    qint64 frames = 1;
    qint64 faces = 1;
    qint64 depth = 1;
    qint64 mipCount = 0;
    qint32 format = None;
    qint32 lowFormat = None;
    qint64 lowWidth = 0;
    qint64 lowHeight = 0;
    qint64 highResOffset = -1;
};

// Checks the signature and version, reads the fixed fields, then rejects a header length outside
// the file, an empty image and a zero level count before anything is sized from them.
Header readHeader(const Bytes &bytes)
{
    need(bytes, 4, "signature");
    if (std::memcmp(bytes.at(0), "VTF\0", 4) != 0)
        fail(QStringLiteral("This file is not a texture the game reads: it does not start with the VTF signature. "
                            "Check the file's source; the game will not show it either."));
    need(bytes, 12, "version number");
    const quint32 major = bytes.u32(4);
    Header h;
    h.minor = bytes.u32(8);
    // Only major version 7 with minor 0 to 5 passes; the minor also picks the header length and
    // whether a resource directory exists.
    if (major != 7 || h.minor > 5)
        fail(QStringLiteral("The texture is VTF version %1.%2; Kestrel shows versions 7.0 to 7.5, which the game "
                            "reads. Open it with a texture editor that knows this version.")
                 .arg(major)
                 .arg(h.minor));

    const qint64 fieldsEnd = h.minor >= 2 ? HeaderFieldsEnd72 : HeaderFieldsEnd70;
    need(bytes, fieldsEnd, "header");
    h.headerSize = bytes.u32(12);
    h.width = bytes.u16(16);
    h.height = bytes.u16(18);
    h.flags = bytes.u32(20);
    // A stored frame count or depth of 0 is read as 1, so they never make a level's size zero.
    h.frames = std::max<qint64>(1, bytes.u16(24));
    const quint16 firstFrame = bytes.u16(26);
    h.format = qint32(bytes.u32(52));
    h.mipCount = bytes.u8(56);
    h.lowFormat = qint32(bytes.u32(57));
    h.lowWidth = bytes.u8(61);
    h.lowHeight = bytes.u8(62);
    if (h.minor >= 2)
        h.depth = std::max<qint64>(1, bytes.u16(63));
    // Environment maps hold 6 faces; before 7.5 a seventh, a sphere map,
    // follows unless the first-frame field says there is none.
    if (h.flags & FlagEnvironmentMap)
        h.faces = (h.minor < 5 && firstFrame != 0xFFFF) ? 7 : 6;

    // Enforces fieldsEnd ≤ headerSize ≤ file size; before 7.3 the image offset is counted from
    // this value.
    if (h.headerSize < fieldsEnd || h.headerSize > bytes.size())
        damaged(QStringLiteral("its header says it is %1 bytes long, in a file of %2 bytes")
                    .arg(h.headerSize)
                    .arg(bytes.size()));
    if (h.width == 0 || h.height == 0)
        damaged(QStringLiteral("its image is %1 × %2 pixels").arg(h.width).arg(h.height));
    if (h.mipCount == 0)
        damaged(QStringLiteral("it says it holds no mip levels"));
    return h;
}

// The high-resolution image data's offset, from the resource directory (7.3
// and later) or from the header and thumbnail sizes.
qint64 highResOffset(const Bytes &bytes, const Header &h)
{
    // From 7.3 on, the first entry whose 3-byte tag equals TagHighResImage gives the offset as the
    // 32-bit value after its flag byte. The offset is not checked here; decode checks where the
    // data would end.
    if (h.minor >= 3) {
        need(bytes, ResourceDirectoryStart, "header");
        const quint32 count = bytes.u32(68);
        if (count > MaxResources)
            damaged(QStringLiteral("its resource directory says %1 entries, more than the game's %2")
                        .arg(count)
                        .arg(MaxResources));
        // One need() for the whole directory covers every entry the loop reads: 3 entries need
        // bytes up to 80 + 24 = 104.
        need(bytes, ResourceDirectoryStart + qint64(count) * 8, "resource directory");
        for (quint32 i = 0; i < count; ++i) {
            const qint64 entry = ResourceDirectoryStart + qint64(i) * 8;
            // The tag's three bytes are read little-endian, so bytes 0x30, 0x00, 0x00 give 0x30.
            const quint32 tag =
                quint32(bytes.u8(entry)) | quint32(bytes.u8(entry + 1)) << 8 | quint32(bytes.u8(entry + 2)) << 16;
            if (tag == TagHighResImage) {
                if (bytes.u8(entry + 3) & ResourceNoData)
                    damaged(QStringLiteral("its image resource holds no data"));
                return bytes.u32(entry + 4);
            }
        }
        fail(QStringLiteral("The texture holds no image, only other resources; the game shows nothing for it "
                            "either. Check the mod's material files that name it."));
    }
    // Before 7.3 the image follows the thumbnail: a 16 × 16 DXT1 thumbnail after an 80-byte header
    // puts it at 80 + 128 = 208. No thumbnail format, or a zero thumbnail size, counts as no
    // thumbnail.
    qint64 lowBytes = 0;
    if (h.lowFormat != None && h.lowWidth > 0 && h.lowHeight > 0) {
        lowBytes = imageBytes(h.lowFormat, h.lowWidth, h.lowHeight);
        if (lowBytes < 0)
            damaged(
                QStringLiteral("its thumbnail is in image format %1, which the game does not know").arg(h.lowFormat));
    }
    return h.headerSize + lowBytes;
}

// Four bytes of output per pixel, from count pixels of an uncompressed format.
template <typename Convert> void convertPixels(const uchar *in, uchar *out, qint64 count, int step, Convert convert)
{
    // in advances by the format's pixel size and out by 4, so out must hold 4 × count bytes.
    for (qint64 i = 0; i < count; ++i, in += step, out += 4)
        convert(in, out);
}

inline void put(uchar *out, uchar r, uchar g, uchar b, uchar a)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

// 5- and 6-bit channels stretched to 8 bits.
inline uchar bits5(unsigned v)
{
    // Repeats the top bits into the low ones so the full range reaches 0–255: 0x1F becomes 255 and
    // 0x10 becomes 132.
    v &= 0x1F;
    return uchar((v << 3) | (v >> 2));
}
inline uchar bits6(unsigned v)
{
    // 0x3F becomes 255 and 0x20 becomes 130.
    v &= 0x3F;
    return uchar((v << 2) | (v >> 4));
}
inline uchar bits4(unsigned v)
{
    // 0xA becomes 0xAA, so 0 and 15 map to 0 and 255.
    v &= 0x0F;
    return uchar(v << 4 | v);
}

// Clamps one little-endian half float to 0–255: 0.5 gives 128, and 1 or more, infinity included,
// gives 255.
inline uchar halfToByte(const uchar *p)
{
    quint16 raw = qFromLittleEndian<quint16>(p);
    qfloat16 half;
    // The raw bits are copied into the qfloat16 rather than converted, so the 16 bits are taken as
    // a half float.
    std::memcpy(static_cast<void *>(&half), &raw, sizeof raw);
    const float v = float(half);
    if (!(v > 0.0f)) // also NaN
        return 0;
    return v >= 1.0f ? 255 : uchar(v * 255.0f + 0.5f);
}

// Converts count pixels into RGBA8888; only formats with a nonzero pixelBytes reach it, and count
// × that size bytes must be readable at in.
void convertUncompressed(qint32 format, const uchar *in, uchar *out, qint64 count)
{
    const int step = pixelBytes(format);
    switch (format) {
    case RGBA8888:
        std::memcpy(out, in, size_t(count) * 4);
        return;
    case ABGR8888:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, p[3], p[2], p[1], p[0]); });
    case ARGB8888:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, p[1], p[2], p[3], p[0]); });
    case BGRA8888:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, p[2], p[1], p[0], p[3]); });
    case BGRX8888:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, p[2], p[1], p[0], 255); });
    case UVWQ8888:
        // UVWQ's four channels go straight into red, green, blue and alpha.
        std::memcpy(out, in, size_t(count) * 4);
        return;
    case UVLX8888:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, p[0], p[1], p[2], 255); });
    case RGB888:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, p[0], p[1], p[2], 255); });
    case BGR888:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, p[2], p[1], p[0], 255); });
    case RGB888_BLUESCREEN:
    case BGR888_BLUESCREEN: {
        // Pure blue marks the transparent pixels.
        const bool bgr = format == BGR888_BLUESCREEN;
        return convertPixels(in, out, count, step, [bgr](const uchar *p, uchar *o) {
            // The two blue screen formats differ only in where red and blue sit; the key colour is
            // tested after reordering.
            const uchar r = bgr ? p[2] : p[0], g = p[1], b = bgr ? p[0] : p[2];
            if (r == 0 && g == 0 && b == 255)
                put(o, 0, 0, 0, 0);
            else
                put(o, r, g, b, 255);
        });
    }
    case I8:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, p[0], p[0], p[0], 255); });
    case IA88:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, p[0], p[0], p[0], p[1]); });
    case A8:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, 0, 0, 0, p[0]); });
    case UV88:
        // The two channels fill red and green; blue is 0 and alpha opaque.
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, p[0], p[1], 0, 255); });
    // The 16-bit formats are little-endian words named from the lowest bits up.
    case RGB565:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) {
            const unsigned v = qFromLittleEndian<quint16>(p);
            put(o, bits5(v), bits6(v >> 5), bits5(v >> 11), 255);
        });
    case BGR565:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) {
            const unsigned v = qFromLittleEndian<quint16>(p);
            put(o, bits5(v >> 11), bits6(v >> 5), bits5(v), 255);
        });
    case BGRX5551:
    case BGRA5551: {
        const bool alpha = format == BGRA5551;
        return convertPixels(in, out, count, step, [alpha](const uchar *p, uchar *o) {
            const unsigned v = qFromLittleEndian<quint16>(p);
            // Only BGRA5551 takes the top bit as alpha; BGRX5551 comes out opaque.
            put(o, bits5(v >> 10), bits5(v >> 5), bits5(v), !alpha || (v & 0x8000) ? 255 : 0);
        });
    }
    case BGRA4444:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) {
            const unsigned v = qFromLittleEndian<quint16>(p);
            put(o, bits4(v >> 8), bits4(v >> 4), bits4(v), bits4(v >> 12));
        });
    case RGBA16161616F:
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) {
            put(o, halfToByte(p), halfToByte(p + 2), halfToByte(p + 4), halfToByte(p + 6));
        });
    case RGBA16161616:
        // The high byte of each little-endian channel.
        return convertPixels(in, out, count, step, [](const uchar *p, uchar *o) { put(o, p[1], p[3], p[5], p[7]); });
    default:
        Q_UNREACHABLE();
    }
}

// Checks run before any allocation, in this order: header, format, decoded size against the limit,
// then where the largest level lies and whether it fits in the file; only then is the QImage made
// and filled.
Preview decode(const QByteArray &data, const Limits &limits)
{
    const Bytes bytes(data);
    const Header h = readHeader(bytes);
    const QString name = formatName(h.format);
    // Sizing a 1 × 1 image is a cheap test of whether the format can be decoded at all.
    if (imageBytes(h.format, 1, 1) < 0)
        fail(name.isEmpty() ? QStringLiteral("The texture is in image format %1, which Kestrel does not know. "
                                             "Open it with a texture editor to see it.")
                                  .arg(h.format)
                            : QStringLiteral("The texture is in the %1 format, which Kestrel cannot show. "
                                             "Open it with a texture editor to see it.")
                                  .arg(name));

    // Refused before anything is allocated.
    const qint64 decodedBytes = h.width * h.height * 4;
    // Width and height are at most 65535, so width × height × 4 cannot overflow qint64.
    if (decodedBytes > limits.maxImageBytes)
        fail(QStringLiteral("The texture is %1 × %2 pixels, %3 once decoded, more than the %4 a preview may use. "
                            "Open it with a texture editor to see it.")
                 .arg(h.width)
                 .arg(h.height)
                 .arg(sizeText(decodedBytes), sizeText(limits.maxImageBytes)));

    // The largest level comes last: skip every smaller one with all its
    // frames, faces and slices.
    qint64 offset = highResOffset(bytes, h);
    // For 256 × 128 DXT1 with 9 levels, levels 8 down to 1 take 8, 8, 8, 16, 64, 256, 1024 and
    // 4096 bytes, 5480 in all, and the largest level then takes 16384.
    for (qint64 mip = h.mipCount - 1; mip >= 1; --mip) {
        // The shift is capped at 16 because mipCount can reach 255: a 16-bit size shifted by 16 is
        // already 0, which max() raises to 1, while shifting a 64-bit value by 64 or more is
        // undefined.
        const qint64 w = std::max<qint64>(1, h.width >> std::min<qint64>(mip, 16));
        const qint64 ht = std::max<qint64>(1, h.height >> std::min<qint64>(mip, 16));
        const qint64 d = std::max<qint64>(1, h.depth >> std::min<qint64>(mip, 16));
        const qint64 level = checkedMul(checkedMul(checkedMul(imageBytes(h.format, w, ht), d), h.faces), h.frames);
        offset = checkedAdd(offset, level);
        if (offset > bytes.size())
            break; // reported below, with the full size
    }
    const qint64 largest = imageBytes(h.format, h.width, h.height);
    // This end check is the only bound on offset, which may come straight from the resource
    // directory; it covers every byte that either decoding path below reads.
    const qint64 end = checkedAdd(offset, largest);
    if (end > bytes.size())
        damaged(QStringLiteral("its image data would end at byte %1, but the file has %2 bytes")
                    .arg(end)
                    .arg(bytes.size()));

    // int() is exact since both sizes are at most 65535; a null image means the allocation failed.
    QImage image(int(h.width), int(h.height), QImage::Format_RGBA8888);
    if (image.isNull())
        fail(QStringLiteral("There is not enough memory to show the texture (%1 × %2 pixels). Close other "
                            "programs and try again.")
                 .arg(h.width)
                 .arg(h.height));
    uchar *const out = image.bits();
    const uchar *const in = bytes.at(offset);
    const int pitch = int(image.bytesPerLine());
    if (const int block = dxtBlockBytes(h.format)) {
        // Both DXT1 formats decode with kDxt1, so DXT1_ONEBITALPHA keeps whatever alpha squish
        // finds in its blocks.
        const int flags = h.format == DXT3 ? squish::kDxt3 : h.format == DXT5 ? squish::kDxt5 : squish::kDxt1;
        // Block by block on this thread: squish::DecompressImage would start
        // an OpenMP team whose threads then spin, on every preview.
        const qint64 blocksAcross = (h.width + 3) / 4;
        squish::u8 pixels[16 * 4];
        for (qint64 by = 0; by < (h.height + 3) / 4; ++by) {
            for (qint64 bx = 0; bx < blocksAcross; ++bx) {
                // squish writes the block's 16 pixels as four rows of four RGBA pixels, 16 bytes a
                // row.
                squish::Decompress(pixels, in + (by * blocksAcross + bx) * block, flags);
                // Edge blocks are clipped to the image: for a width of 6 the second block column
                // copies min(4, 6 − 4) = 2 pixels a row.
                const qint64 columns = std::min<qint64>(4, h.width - bx * 4);
                const qint64 rows = std::min<qint64>(4, h.height - by * 4);
                for (qint64 row = 0; row < rows; ++row)
                    std::memcpy(out + (by * 4 + row) * pitch + bx * 16, pixels + row * 16, size_t(columns) * 4);
            }
        }
        // Plain DXT1 has alpha only when the header says so; else the game
        // draws the "transparent" colour as black.
        if (h.format == DXT1 && !(h.flags & (FlagOneBitAlpha | FlagEightBitAlpha))) {
            // Overwrites the alpha squish produced with 255 in every pixel.
            for (int y = 0; y < image.height(); ++y) {
                uchar *line = image.scanLine(y);
                for (int x = 0; x < image.width(); ++x)
                    line[x * 4 + 3] = 255;
            }
        }
    } else {
        // Uncompressed rows lie back to back with no padding, width × pixelBytes each, while
        // output rows are reached through scanLine.
        const qint64 lineIn = h.width * pixelBytes(h.format);
        for (int y = 0; y < image.height(); ++y)
            convertUncompressed(h.format, in + y * lineIn, image.scanLine(y), h.width);
    }

    Preview result;
    result.kind = Kind::Image;
    result.suffix = QStringLiteral("vtf");
    result.image = std::move(image);
    result.description = QStringLiteral("%1 × %2, %3, VTF 7.%4").arg(h.width).arg(h.height).arg(name).arg(h.minor);
    return result;
}

} // namespace

// Every Failure and every std::bad_alloc thrown while decoding becomes a Refused preview with the
// same suffix as a decoded one, so callers never see either exception.
Preview decodeVtf(const QByteArray &bytes, const Limits &limits)
{
    try {
        return decode(bytes, limits);
    } catch (const Failure &failure) {
        Preview result;
        result.kind = Kind::Refused;
        result.suffix = QStringLiteral("vtf");
        result.message = failure.message;
        return result;
    } catch (const std::bad_alloc &) {
        Preview result;
        result.kind = Kind::Refused;
        result.suffix = QStringLiteral("vtf");
        result.message = QStringLiteral("There is not enough memory to show the texture. Close other programs and "
                                        "try again.");
        return result;
    }
}

} // namespace preview
