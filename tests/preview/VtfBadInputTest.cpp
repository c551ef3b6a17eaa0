// Damaged and hostile textures: each is refused with a message that names the
// fault, without reading outside the file or allocating more than the limits.
#include "VtfTestWriter.h"

#include "preview/Preview.h"
#include "preview/Vtf.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QtEndian>

#include <functional>
#include <limits>

using preview::Kind;
namespace vtf = preview::vtf;

namespace {

QImage plainPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 15, y * 15, 100, 200));
    return image;
}

QByteArray texture(int minor, qint32 format = vtf::BGRA8888)
{
    vtftest::Layout layout;
    layout.minor = minor;
    layout.format = format;
    layout.mipCount = 4;
    return vtftest::write(plainPicture(16, 16), layout);
}

// The setters write in place, little-endian, and never grow the array, so at plus the width of the
// value must lie inside bytes.
void setU8(QByteArray &bytes, int at, quint8 v)
{
    bytes[at] = char(v);
}
void setU16(QByteArray &bytes, int at, quint16 v)
{
    qToLittleEndian(v, bytes.data() + at);
}
void setU32(QByteArray &bytes, int at, quint32 v)
{
    qToLittleEndian(v, bytes.data() + at);
}

// Header fields by offset.
constexpr int Minor = 8, HeaderSize = 12, Width = 16, Height = 18, Flags = 20, Frames = 24, Format = 52, MipCount = 56,
              LowFormat = 57, LowWidth = 61, LowHeight = 62, Depth = 63, ResourceCount = 68;
// Resource entries are 8 bytes each from this offset, which both highResEntry and
// ResourcesBeyondTheFile count on.
constexpr int FirstResource = vtftest::ResourceDirectory;

// One damaged-file case: the version of the valid texture to start from, the bytes to change, and
// a fragment that the refusal message must contain.
struct BadCase {
    const char *name;
    int minor; // of the valid texture that is then damaged
    std::function<void(QByteArray &)> damage;
    const char *messagePart; // the message names the fault
    // The default of 64 × 1024 × 1024 bytes is the limit that the HugeImageRefusedWithItsSize
    // message quotes as 64 MB. A case raises it when the size limit must not be what refuses the
    // file.
    qint64 maxImageBytes = 64 * 1024 * 1024;
};

// The index of the high-resolution entry in the resource directory of texture(5).
int highResEntry(const QByteArray &bytes)
{
    // Only the first three 8-byte entries are checked, each by its first byte, and every caller
    // passes a texture(5).
    for (int i = 0; i < 3; ++i)
        if (bytes.at(FirstResource + i * 8) == '\x30')
            return FirstResource + i * 8;
    return -1;
}

// VersionHuge expects the minor version printed unsigned, so 0xFFFFFFFF appears as 4294967295.
// NegativeFormat and NoFormat expect the format printed signed, so 0x80000000 appears as
// -2147483648 and 0xFFFFFFFF as -1.
const BadCase badCases[] = {
    {"WrongSignature", 2, [](QByteArray &b) { b[2] = 'X'; }, "VTF signature"},
    {"NotATextureAtAll", 2, [](QByteArray &b) { b = QByteArray("\x89PNG\r\n\x1a\n", 8) + b.mid(8); }, "VTF signature"},
    {"VersionSix", 2, [](QByteArray &b) { setU32(b, 4, 6); }, "version 6.2"},
    {"VersionSevenSix", 5, [](QByteArray &b) { setU32(b, Minor, 6); }, "version 7.6"},
    {"VersionHuge", 5, [](QByteArray &b) { setU32(b, Minor, 0xFFFFFFFF); }, "version 7.4294967295"},
    {"HeaderSizeBeyondTheFile", 2, [](QByteArray &b) { setU32(b, HeaderSize, 0xFFFFFFF0); }, "header says"},
    {"HeaderSizeInsideTheFields", 2, [](QByteArray &b) { setU32(b, HeaderSize, 20); }, "header says"},
    {"WidthZero", 2, [](QByteArray &b) { setU16(b, Width, 0); }, "0 × 16"},
    {"HeightZero", 5, [](QByteArray &b) { setU16(b, Height, 0); }, "16 × 0"},
    {"NoMipLevels", 2, [](QByteArray &b) { setU8(b, MipCount, 0); }, "no mip levels"},
    {"MipCountBeyondTheData", 2, [](QByteArray &b) { setU8(b, MipCount, 255); }, "would end at byte"},
    {"FramesBeyondTheData", 5, [](QByteArray &b) { setU16(b, Frames, 65535); }, "would end at byte"},
    {"DepthBeyondTheData", 2, [](QByteArray &b) { setU16(b, Depth, 65535); }, "would end at byte"},
    {"WidthBeyondTheData", 2, [](QByteArray &b) { setU16(b, Width, 4000); }, "would end at byte"},
    {"UnknownFormat", 2, [](QByteArray &b) { setU32(b, Format, 99); }, "image format 99"},
    {"NegativeFormat", 5, [](QByteArray &b) { setU32(b, Format, 0x80000000); }, "image format -2147483648"},
    {"NoFormat", 5, [](QByteArray &b) { setU32(b, Format, 0xFFFFFFFF); }, "image format -1"},
    {"PaletteFormat", 2, [](QByteArray &b) { setU32(b, Format, vtf::P8); }, "P8 format"},
    {"ThumbnailInAnUnknownFormat", 2, [](QByteArray &b) { setU32(b, LowFormat, 77); }, "thumbnail"},
    {"ThumbnailBeyondTheData", 1,
     [](QByteArray &b) {
         // With both thumbnail sides at 255, the thumbnail claims far more bytes than the 16 × 16
         // texture holds, so its end lies past the file.
         setU8(b, LowWidth, 255);
         setU8(b, LowHeight, 255);
     },
     "would end at byte"},
    {"TooManyResources", 5, [](QByteArray &b) { setU32(b, ResourceCount, 33); }, "resource directory says 33"},
    {"ResourceCountHuge", 5, [](QByteArray &b) { setU32(b, ResourceCount, 0xFFFFFFFF); }, "resource directory"},
    {"ResourcesBeyondTheFile", 5,
     [](QByteArray &b) {
         // Twenty entries of 8 bytes need FirstResource + 160 bytes. Cutting at FirstResource +
         // 152 leaves the twentieth entry wholly outside the file.
         setU32(b, ResourceCount, 20);
         b.truncate(FirstResource + 8 * 19);
     },
     "inside its resource directory"},
    {"ImageResourceBeyondTheFile", 5, [](QByteArray &b) { setU32(b, highResEntry(b) + 4, 0xFFFFFFF0); },
     "would end at byte"},
    {"ImageResourceMissing", 5, [](QByteArray &b) { setU8(b, highResEntry(b), 0x31); }, "holds no image"},
    {"ImageResourceWithoutData", 5, [](QByteArray &b) { setU8(b, highResEntry(b) + 3, 0x02); }, "holds no data"},
    {"HugeImageRefusedWithItsSize", 2,
     [](QByteArray &b) {
         // 65535 × 65535 × 4 bytes is 17,179,344,900, just under 16 × 2^30, hence the "16 GB"
         // against the default 64 MB limit.
         setU16(b, Width, 65535);
         setU16(b, Height, 65535);
     },
     "65535 × 65535 pixels, 16 GB once decoded, more than the 64 MB"},
    // With no limit on the decoded size, the level sizes themselves overflow:
    // 32767² pixels × 8 bytes × 32767 slices × 7 faces × 65535 frames.
    {"LevelSizesOverflow", 2,
     [](QByteArray &b) {
         // Eight bytes a pixel and the environment-map flag supply the 8 and 7 factors. Their
         // product, about 1.3 × 10^20, is past the qint64 maximum of about 9.2 × 10^18. Because
         // maxImageBytes is set to that maximum, only the overflow check can refuse the file.
         setU32(b, Format, vtf::RGBA16161616F);
         setU16(b, Width, 65535);
         setU16(b, Height, 65535);
         setU16(b, Depth, 65535);
         setU16(b, Frames, 65535);
         setU32(b, Flags, vtf::FlagEnvironmentMap);
         setU8(b, MipCount, 2);
     },
     "more than any file can hold", std::numeric_limits<qint64>::max()},
};

class VtfBadInput : public testing::TestWithParam<BadCase> {};

TEST_P(VtfBadInput, IsRefusedWithAMessageNamingTheFault)
{
    const BadCase &c = GetParam();
    QByteArray bytes = texture(c.minor);
    // Each texture must decode before it is damaged, so any refusal comes from the damage alone.
    ASSERT_EQ(preview::decodeVtf(bytes).kind, Kind::Image); // valid before the damage
    c.damage(bytes);
    preview::Limits limits;
    limits.maxImageBytes = c.maxImageBytes;
    const preview::Preview result = preview::decodeVtf(bytes, limits);
    EXPECT_EQ(result.kind, Kind::Refused);
    // A refusal carries no picture at all, not even a partial one.
    EXPECT_TRUE(result.image.isNull());
    // The actual message is printed on failure, so a change in wording shows what the decoder
    // said.
    EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.messagePart))) << result.message.toStdString();
}

// Each instance is named after BadCase::name, so a failure reports the case by name.
INSTANTIATE_TEST_SUITE_P(Cases, VtfBadInput, testing::ValuesIn(badCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Cut after any number of bytes, every version's texture is refused: the
// largest level lies at the end.
class VtfTruncated : public testing::TestWithParam<std::tuple<int, qint32>> {};

TEST_P(VtfTruncated, EveryShorterFileIsRefused)
{
    const auto [minor, format] = GetParam();
    const QByteArray bytes = texture(minor, format);
    ASSERT_EQ(preview::decodeVtf(bytes).kind, Kind::Image);
    // Every prefix from the empty array up to one byte short is decoded. ASSERT stops at the first
    // length that is not refused, and the output names that length.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        const preview::Preview result = preview::decodeVtf(bytes.left(length));
        ASSERT_EQ(result.kind, Kind::Refused) << "cut to " << length << " bytes";
        ASSERT_FALSE(result.message.isEmpty()) << "cut to " << length << " bytes";
    }
}

// Six versions times two formats give twelve instances, covering both an uncompressed and a
// block-compressed largest level.
INSTANTIATE_TEST_SUITE_P(Versions, VtfTruncated,
                         testing::Combine(testing::Values(0, 1, 2, 3, 4, 5),
                                          testing::Values(vtf::BGRA8888, vtf::DXT5)));

// Any one byte changed: either a picture within the limits or a refusal with
// a message (the sanitizer build checks that nothing is read out of bounds).
class VtfByteFlips : public testing::TestWithParam<std::tuple<int, qint32>> {};

TEST_P(VtfByteFlips, GiveAPictureWithinTheLimitsOrARefusal)
{
    const auto [minor, format] = GetParam();
    const QByteArray valid = texture(minor, format);
    preview::Limits limits;
    // A limit of 1 MiB lies far below what a flipped width or height byte can ask for, so such
    // flips have to be refused rather than allocated.
    limits.maxImageBytes = 1024 * 1024;
    for (qsizetype at = 0; at < valid.size(); ++at) {
        // Each byte is tried with its lowest bit, its highest bit and all of its bits inverted.
        // Each try uses a fresh copy of valid, so only one byte differs from the valid file.
        for (const uchar mask : {0x01, 0x80, 0xFF}) {
            QByteArray bytes = valid;
            bytes[at] = char(uchar(bytes[at]) ^ mask);
            const preview::Preview result = preview::decodeVtf(bytes, limits);
            if (result.kind == Kind::Image) {
                // The product is widened to qint64 before multiplying. Four bytes a pixel is also
                // how the size test counts its limit (64 × 32 × 4).
                ASSERT_LE(qint64(result.image.width()) * result.image.height() * 4, limits.maxImageBytes);
                ASSERT_FALSE(result.image.isNull());
            } else {
                ASSERT_EQ(result.kind, Kind::Refused) << "byte " << at;
                ASSERT_FALSE(result.message.isEmpty()) << "byte " << at;
            }
        }
    }
}

// Versions 7.2 and 7.5 times four formats give eight instances, each flipping every byte three
// ways.
INSTANTIATE_TEST_SUITE_P(Versions, VtfByteFlips,
                         testing::Combine(testing::Values(2, 5),
                                          testing::Values(vtf::BGRA8888, vtf::DXT1, vtf::DXT5, vtf::IA88)));

} // namespace
