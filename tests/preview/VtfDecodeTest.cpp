// Textures the test writes itself, in every format and layout Kestrel reads,
// decoded and compared pixel by pixel with what was written.
#include "VtfTestWriter.h"

#include "preview/Preview.h"
#include "preview/Vtf.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

using preview::Kind;
namespace vtf = preview::vtf;

namespace {

// A smooth picture (DXT keeps it close) with alpha that varies, and fully
// transparent 4 × 4 blocks for the formats with one-bit alpha.
QImage picture(int width, int height, bool binaryAlpha = false)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uchar *p = image.scanLine(y) + x * 4;
            // Red runs from 40 to 220 across, green from 220 to 60 down and blue from 90 to 150
            // along the diagonal. std::max(1, …) keeps a one-pixel side from dividing by zero. For
            // width 13, the last column gets 40 + 12 × 180 / 12 = 220.
            p[0] = uchar(40 + x * 180 / std::max(1, width - 1));
            p[1] = uchar(220 - y * 160 / std::max(1, height - 1));
            p[2] = uchar(90 + (x + y) * 60 / std::max(1, width + height - 2));
            // Whole 4 × 4 blocks are transparent where block column plus block row is a multiple
            // of 3, for example blocks (0,0) and (1,2), so no block mixes transparent and opaque
            // pixels. Otherwise (x × 7 + y × 3) % 200 keeps alpha between 56 and 255.
            if (binaryAlpha)
                p[3] = ((x / 4 + y / 4) % 3 == 0) ? 0 : 255;
            else
                p[3] = uchar(255 - (x * 7 + y * 3) % 200);
        }
    }
    return image;
}

// Largest difference of one channel between two images of the same size,
// colour counted only where expected is not fully transparent.
int largestDifference(const QImage &actual, const QImage &expected)
{
    // Both images must be Format_RGBA8888 at four bytes a pixel, and actual must be at least as
    // large as expected. The callers convert the decoded image first.
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const uchar *a = actual.constScanLine(y) + x * 4;
            const uchar *e = expected.constScanLine(y) + x * 4;
            const int first = e[3] == 0 ? 3 : 0; // transparent: only alpha counts
            for (int c = first; c < 4; ++c)
                worst = std::max(worst, std::abs(int(a[c]) - int(e[c])));
        }
    }
    return worst;
}

struct FormatCase {
    qint32 format;
    const char *name; // as the description shows it
};

// Thirteen uncompressed formats, each run at versions 7.2 and 7.5, give 26 instances.
const FormatCase uncompressed[] = {
    {vtf::RGBA8888, "RGBA8888"}, {vtf::ABGR8888, "ABGR8888"},
    {vtf::ARGB8888, "ARGB8888"}, {vtf::BGRA8888, "BGRA8888"},
    {vtf::BGRX8888, "BGRX8888"}, {vtf::RGB888, "RGB888"},
    {vtf::BGR888, "BGR888"},     {vtf::I8, "I8"},
    {vtf::IA88, "IA88"},         {vtf::A8, "A8"},
    {vtf::UV88, "UV88"},         {vtf::UVWQ8888, "UVWQ8888"},
    {vtf::UVLX8888, "UVLX8888"},
};

class UncompressedFormat : public testing::TestWithParam<std::tuple<FormatCase, int>> {};

TEST_P(UncompressedFormat, DecodesEveryPixelExactly)
{
    const auto [format, minor] = GetParam();
    // At 13 × 7 the picture is neither square nor a power of two, so the four mip levels come out
    // at uneven sizes: 6 × 3, 3 × 1 and 1 × 1.
    const QImage image = picture(13, 7);
    vtftest::Layout layout;
    layout.minor = minor;
    layout.format = format.format;
    layout.mipCount = 4;
    const preview::Preview result = preview::decodeVtf(vtftest::write(image, layout));
    ASSERT_EQ(result.kind, Kind::Image) << result.message.toStdString();
    ASSERT_EQ(result.image.size(), image.size());
    const QImage shown = result.image.convertToFormat(QImage::Format_RGBA8888);
    // The comparison is with vtftest::expected for the format, not with the source, and it must
    // match exactly. Formats with fewer channels than RGBA are judged by what they can hold.
    EXPECT_EQ(largestDifference(shown, vtftest::expected(image, format.format)), 0);
    // The description is width × height, the format name and the version, for example "13 × 7, I8,
    // VTF 7.5".
    EXPECT_EQ(result.description, QStringLiteral("13 × 7, %1, VTF 7.%2").arg(format.name).arg(minor));
}

INSTANTIATE_TEST_SUITE_P(Formats, UncompressedFormat,
                         testing::Combine(testing::ValuesIn(uncompressed), testing::Values(2, 5)),
                         [](const auto &info) {
                             // Instance names come out as, for example, RGBA8888_72.
                             return std::string(std::get<0>(info.param).name) + "_7" +
                                    std::to_string(std::get<1>(info.param));
                         });

struct DxtCase {
    qint32 format;
    const char *name;
    quint32 flags;
    bool binaryAlpha; // the picture has only transparent and opaque pixels
    bool alphaShown;  // the preview keeps the alpha (else all opaque)
    // The tolerances are the largest allowed difference in one channel. Colour is counted only
    // where the expected pixel is not fully transparent.
    int colourTolerance;
    int alphaTolerance;
};

// DXT1 runs both plain and with FlagOneBitAlpha. Without the flag the preview is expected to be
// opaque; with the flag, or with the DXT1_ONEBITALPHA format, alpha is kept. Binary-alpha cases
// allow no alpha error, while DXT3 and DXT5 allow 9 and 6.
const DxtCase dxtCases[] = {
    {vtf::DXT1, "DXT1", 0, true, false, 24, 0},
    {vtf::DXT1, "DXT1", vtf::FlagOneBitAlpha, true, true, 24, 0},
    {vtf::DXT1_ONEBITALPHA, "DXT1 with 1-bit alpha", 0, true, true, 24, 0},
    {vtf::DXT3, "DXT3", 0, false, true, 24, 9},
    {vtf::DXT5, "DXT5", 0, false, true, 24, 6},
};

class DxtFormat : public testing::TestWithParam<std::tuple<DxtCase, int>> {};

TEST_P(DxtFormat, DecodesCloseToTheSourcePicture)
{
    const auto [format, minor] = GetParam();
    // 22 × 10 leaves partial blocks at the right and bottom edges.
    const QImage image = picture(22, 10, format.binaryAlpha);
    vtftest::Layout layout;
    layout.minor = minor;
    layout.format = format.format;
    layout.flags = format.flags;
    // Five levels shrink 22 × 10 through 11 × 5, 5 × 2 and 2 × 1 down to 1 × 1.
    layout.mipCount = 5;
    const preview::Preview result = preview::decodeVtf(vtftest::write(image, layout));
    ASSERT_EQ(result.kind, Kind::Image) << result.message.toStdString();
    ASSERT_EQ(result.image.size(), image.size());
    const QImage shown = result.image.convertToFormat(QImage::Format_RGBA8888);

    QImage expected = image;
    if (!format.alphaShown) {
        // Opaque everywhere; the pixels stored as transparent come out black.
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                uchar *p = expected.scanLine(y) + x * 4;
                // Transparency has to be tested before the next line overwrites alpha with 255, so
                // the order of these two steps matters.
                if (p[3] == 0)
                    p[0] = p[1] = p[2] = 0;
                p[3] = 255;
            }
    }
    int colour = 0, alpha = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const uchar *a = shown.constScanLine(y) + x * 4;
            const uchar *e = expected.constScanLine(y) + x * 4;
            alpha = std::max(alpha, std::abs(int(a[3]) - int(e[3])));
            // Colour is compared only where the expected alpha is nonzero. With alpha dropped that
            // is every pixel, including the ones turned black.
            if (e[3] != 0)
                for (int c = 0; c < 3; ++c)
                    colour = std::max(colour, std::abs(int(a[c]) - int(e[c])));
        }
    }
    EXPECT_LE(colour, format.colourTolerance);
    EXPECT_LE(alpha, format.alphaTolerance);
    // The DXT1 cases differ only in this name: plain and flagged DXT1 both show "DXT1", and the
    // dedicated format shows "DXT1 with 1-bit alpha".
    EXPECT_EQ(result.description, QStringLiteral("22 × 10, %1, VTF 7.%2").arg(format.name).arg(minor));
}

INSTANTIATE_TEST_SUITE_P(Formats, DxtFormat, testing::Combine(testing::ValuesIn(dxtCases), testing::Values(2, 5)),
                         [](const auto &info) {
                             const DxtCase &c = std::get<0>(info.param);
                             // The name "DXT1 with 1-bit alpha" has spaces, which gtest test names
                             // do not allow, so that format is named by its constant. Flagged DXT1
                             // gets a suffix because it would otherwise share the name DXT1 with
                             // the plain case.
                             std::string name = c.format == vtf::DXT1_ONEBITALPHA ? "DXT1_ONEBITALPHA" : c.name;
                             if (c.flags & vtf::FlagOneBitAlpha)
                                 name += "_flagged";
                             return name + "_7" + std::to_string(std::get<1>(info.param));
                         });

// Where the shown image lies: after the thumbnail, behind every smaller mip
// level, as frame 0, face 0 and slice 0 of the largest. The writer fills
// everything else with a decoy colour.
struct LayoutCase {
    const char *name;
    vtftest::Layout layout;
};

// The defaults give one frame, one slice, no flags and a thumbnail, so most layouts set only their
// leading arguments.
vtftest::Layout layoutOf(int minor, qint32 format, int mips, int frames = 1, int depth = 1, quint32 flags = 0,
                         bool thumbnail = true)
{
    vtftest::Layout layout;
    layout.minor = minor;
    layout.format = format;
    layout.mipCount = mips;
    layout.frames = frames;
    layout.depth = depth;
    layout.flags = flags;
    layout.thumbnail = thumbnail;
    return layout;
}

// The twelve layouts cover every minor version from 0 to 5. They mix mip levels, frames, depth
// slices, environment maps and a missing thumbnail, so the offset of the shown image differs from
// one layout to the next.
const LayoutCase layouts[] = {
    {"v70_single_level", layoutOf(0, vtf::BGRA8888, 1)},
    {"v70_mips", layoutOf(0, vtf::BGRA8888, 5)},
    {"v71_mips_frames", layoutOf(1, vtf::BGR888, 5, 3)},
    {"v71_no_thumbnail", layoutOf(1, vtf::RGBA8888, 3, 1, 1, 0, false)},
    {"v72_depth", layoutOf(2, vtf::BGRA8888, 4, 1, 4)},
    {"v72_frames_depth", layoutOf(2, vtf::ABGR8888, 3, 2, 3)},
    {"v72_environment_map", layoutOf(2, vtf::RGBA8888, 3, 1, 1, vtf::FlagEnvironmentMap)},
    {"v73_mips_frames", layoutOf(3, vtf::BGRA8888, 5, 2)},
    {"v74_no_thumbnail", layoutOf(4, vtf::RGB888, 4, 1, 1, 0, false)},
    {"v74_environment_map", layoutOf(4, vtf::BGRA8888, 2, 1, 1, vtf::FlagEnvironmentMap)},
    {"v75_environment_map", layoutOf(5, vtf::BGRA8888, 4, 2, 1, vtf::FlagEnvironmentMap)},
    {"v75_depth_frames", layoutOf(5, vtf::ARGB8888, 3, 3, 2)},
};

class VtfLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(VtfLayout, ShowsTheFirstFrameOfTheLargestLevel)
{
    const LayoutCase &c = GetParam();
    // Every layout stores the same 16 × 8 picture. Any decoy pixel read by mistake therefore shows
    // up as a difference above 0.
    const QImage image = picture(16, 8);
    const preview::Preview result = preview::decodeVtf(vtftest::write(image, c.layout));
    ASSERT_EQ(result.kind, Kind::Image) << result.message.toStdString();
    ASSERT_EQ(result.image.size(), image.size());
    EXPECT_EQ(largestDifference(result.image.convertToFormat(QImage::Format_RGBA8888),
                                vtftest::expected(image, c.layout.format)),
              0);
    // Only the version suffix is checked, since the format name differs between layouts.
    EXPECT_TRUE(result.description.endsWith(QStringLiteral("VTF 7.%1").arg(c.layout.minor)))
        << result.description.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, VtfLayout, testing::ValuesIn(layouts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VtfDecode, TheResourceDirectoryIsReadInAnyOrder)
{
    // The high-resolution entry first, the thumbnail after it: the reader
    // goes by tag, not by position.
    const QImage image = picture(8, 8);
    vtftest::Layout layout = layoutOf(5, vtf::RGBA8888, 2);
    // The extra resource is left out, so the directory starts with the two entries swapped below.
    layout.extraResource = false;
    QByteArray bytes = vtftest::write(image, layout);
    QByteArray first = bytes.mid(vtftest::ResourceDirectory, 8);
    QByteArray second = bytes.mid(vtftest::ResourceDirectory + 8, 8);
    // The first entry's tag is checked before the swap, so a change in the writer's order fails
    // here rather than swapping the wrong entries unnoticed.
    ASSERT_EQ(first.at(0), '\x01');
    bytes.replace(vtftest::ResourceDirectory, 8, second);
    bytes.replace(vtftest::ResourceDirectory + 8, 8, first);
    const preview::Preview result = preview::decodeVtf(bytes);
    ASSERT_EQ(result.kind, Kind::Image) << result.message.toStdString();
    // RGBA8888 is compared with the source picture itself rather than with vtftest::expected.
    EXPECT_EQ(largestDifference(result.image.convertToFormat(QImage::Format_RGBA8888), image), 0);
}

TEST(VtfDecode, ALargeImageWithinTheLimitIsShownAndOneBeyondIsRefusedWithItsSize)
{
    const QImage image = picture(64, 32);
    const QByteArray bytes = vtftest::write(image, layoutOf(2, vtf::DXT5, 1));
    preview::Limits limits;
    // 64 × 32 × 4 = 8192 bytes is exactly the decoded size and is accepted. One byte less, 8191,
    // must be refused.
    limits.maxImageBytes = 64 * 32 * 4;
    EXPECT_EQ(preview::decodeVtf(bytes, limits).kind, Kind::Image);
    limits.maxImageBytes -= 1;
    const preview::Preview refused = preview::decodeVtf(bytes, limits);
    EXPECT_EQ(refused.kind, Kind::Refused);
    // The refusal has to name the image's size in pixels.
    EXPECT_TRUE(refused.message.contains(QStringLiteral("64 × 32"))) << refused.message.toStdString();
    EXPECT_TRUE(refused.image.isNull());
}

} // namespace
