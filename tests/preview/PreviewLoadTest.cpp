// preview::load on files in mod folders and in packages: what kind each file
// is shown as, its text in every encoding the game's files use, sounds,
// pictures, and the files it refuses to read.
#include "VtfTestWriter.h"

#include "preview/Preview.h"
#include "preview/Vtf.h"
#include "vpk/VpkWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>

using preview::Kind;
using preview::Source;

namespace {

// Makes any missing parent folders first, so one call can write a nested mod path. ASSERT_TRUE
// inside a helper returns from the helper only: the failure is recorded and the calling test goes
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Each channel depends on position, so swapped channels, flipped rows or lost alpha all change the
// image. Alpha is 255 - 10x, so widths up to 25 keep it in range.
QImage samplePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 30 % 256, y * 40 % 256, (x * y) % 256, 255 - x * 10));
    return image;
}

// Minor version 5 is what the description reads back as VTF 7.5; three mip levels are written, and
// the tests still expect the full-size picture back.
QByteArray vtfBytes(const QImage &image)
{
    vtftest::Layout layout;
    layout.minor = 5;
    layout.format = preview::vtf::BGRA8888;
    layout.mipCount = 3;
    return vtftest::write(image, layout);
}

// A canonical WAV: 16-bit PCM.
QByteArray wav(quint32 sampleRate, quint16 channels, quint32 dataBytes, quint32 dataLengthField)
{
    // dataBytes is how much sample data is written and dataLengthField what the data chunk's
    // header claims, so a header can promise more than the file holds.
    QByteArray out;
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF");
    u32(36 + dataBytes);
    out.append("WAVE");
    // A LIST chunk of odd length before the format, padded to even.
    out.append("LIST");
    // Odd size 5: the zero byte after the five bytes is padding, so the reader finds fmt only if
    // it skips that byte.
    u32(5);
    out.append("INFOx", 5);
    out.append('\0');
    out.append("fmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(sampleRate);
    // Byte rate and block align for 16-bit samples: 44100 Hz stereo gives 44100 * 2 * 2 = 176400
    // bytes a second and 4 bytes a frame.
    u32(sampleRate * channels * 2);
    u16(quint16(channels * 2));
    u16(16);
    out.append("data");
    u32(dataLengthField);
    out.append(QByteArray(int(dataBytes), '\x11'));
    return out;
}

// Fixture for a mod kept as a plain folder, custom/mymod in a temporary directory that goes with
// the fixture. put writes below the mod, and load previews a path relative to it; false in Source
// marks a folder, where PackageMod passes true.
class FolderMod : public testing::Test {
protected:
    QTemporaryDir temp;
    QString mod() const { return temp.filePath("custom/mymod"); }
    void put(const QString &path, const QByteArray &bytes) { writeFile(mod() + "/" + path, bytes); }
    preview::Preview load(const QString &path, const preview::Limits &limits = {}) const
    {
        return preview::load(Source{mod(), false, path}, limits);
    }
};

// Equality after converting to RGBA8888 shows the BGRA channel order was undone; the description
// names size, format and version.
TEST_F(FolderMod, ATextureIsDecoded)
{
    const QImage image = samplePicture(8, 4);
    put("materials/models/hat.vtf", vtfBytes(image));
    const preview::Preview result = load("materials/models/hat.vtf");
    ASSERT_EQ(result.kind, Kind::Image) << result.message.toStdString();
    EXPECT_EQ(result.image.convertToFormat(QImage::Format_RGBA8888), image);
    EXPECT_EQ(result.description, QStringLiteral("8 × 4, BGRA8888, VTF 7.5"));
    EXPECT_EQ(result.suffix, QStringLiteral("vtf"));
}

TEST_F(FolderMod, ANameStoredWithCapitalsIsFoundFromTheLowerCasePath)
{
    // The mod's file list holds lower-case paths; the folder keeps the
    // author's spelling.
    put("Materials/Models/Hat.VTF", vtfBytes(samplePicture(4, 4)));
    const preview::Preview result = load("materials/models/hat.vtf");
    EXPECT_EQ(result.kind, Kind::Image) << result.message.toStdString();
    EXPECT_EQ(result.suffix, QStringLiteral("vtf"));
}

// The paths cover parent steps, an absolute path, a link to a file outside, a link to a folder
// outside, and a missing file. Both outside files hold the word outside, so its absence from the
// text shows nothing was read.
TEST_F(FolderMod, PathsThatLeaveTheModOrLinksThatLeadOutAreRefused)
{
    writeFile(temp.filePath("custom/secret.txt"), "outside");
    writeFile(temp.filePath("outside/notes.txt"), "outside");
    put("readme.txt", "inside");
    ASSERT_TRUE(QFile::link(temp.filePath("custom/secret.txt"), mod() + "/link.txt"));
    ASSERT_TRUE(QFile::link(temp.filePath("outside"), mod() + "/folderlink"));
    ASSERT_TRUE(QFile::link(mod() + "/readme.txt", mod() + "/inside.txt"));

    for (const QString &path :
         QStringList{"../secret.txt", "scripts/../../secret.txt", temp.filePath("custom/secret.txt"), "link.txt",
                     "folderlink/notes.txt", "missing.txt"}) {
        const preview::Preview result = load(path);
        EXPECT_EQ(result.kind, Kind::Refused) << path.toStdString();
        EXPECT_FALSE(result.message.isEmpty()) << path.toStdString();
        EXPECT_FALSE(result.text.contains("outside")) << path.toStdString();
    }
    EXPECT_TRUE(load("link.txt").message.contains("outside the mod"));
    EXPECT_TRUE(load("missing.txt").message.contains("no longer in the mod"));
    // A link that stays inside the mod is read.
    const preview::Preview inside = load("inside.txt");
    EXPECT_EQ(inside.kind, Kind::Text);
    EXPECT_EQ(inside.text, QStringLiteral("inside"));
}

// Reading a FIFO blocks until a writer opens it, so this test hangs rather than fails if load
// opens the file before checking what kind it is.
TEST_F(FolderMod, AFifoIsRefusedWithoutWaitingForAWriter)
{
    QDir().mkpath(mod() + "/cfg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(mod() + "/cfg/autoexec.cfg").constData(), 0600), 0);
    const preview::Preview result = load("cfg/autoexec.cfg");
    EXPECT_EQ(result.kind, Kind::Refused);
    EXPECT_TRUE(result.message.contains("no regular file")) << result.message.toStdString();
}

// 300 * 1024 = 307200 bytes, named as 300 KB. A limit one byte short refuses it with no bytes
// carried, and a limit equal to the size lets it through as a sound.
TEST_F(FolderMod, AFileAboveTheLimitIsRefusedWithItsSize)
{
    put("sound/long.wav", QByteArray(300 * 1024, 'x'));
    preview::Limits limits;
    limits.maxFileBytes = 300 * 1024 - 1;
    const preview::Preview refused = load("sound/long.wav", limits);
    EXPECT_EQ(refused.kind, Kind::Refused);
    EXPECT_TRUE(refused.bytes.isEmpty());
    EXPECT_TRUE(refused.message.contains("300 KB")) << refused.message.toStdString();
    limits.maxFileBytes += 1;
    EXPECT_EQ(load("sound/long.wav", limits).kind, Kind::Sound);
}

TEST_F(FolderMod, OtherFilesAreUnsupportedAndNotRead)
{
    // Not even there: the name alone decides.
    const preview::Preview result = load("models/hat.mdl");
    EXPECT_EQ(result.kind, Kind::Unsupported);
    EXPECT_EQ(result.suffix, QStringLiteral("mdl"));
    EXPECT_TRUE(result.message.contains(".mdl")) << result.message.toStdString();
}

TEST_F(FolderMod, SoundsCarryTheirBytesAndWavTheirLength)
{
    // 1.5 s of 44.1 kHz stereo; a second copy whose header gives the data
    // length of a stream (too large) counts only the bytes that are there.
    const QByteArray exact = wav(44100, 2, 44100 * 4 * 3 / 2, 44100 * 4 * 3 / 2);
    // 22050 * 2 * 12 = 529200 bytes of mono data, twelve seconds, while the header claims
    // 0xFFFFFFFF; the expected 0:12 shows the length comes from the bytes present.
    const QByteArray streamed = wav(22050, 1, 22050 * 2 * 12, 0xFFFFFFFF);
    put("sound/a.wav", exact);
    put("sound/b.wav", streamed);
    put("sound/c.mp3", QByteArray(2048, '\x7f'));
    put("sound/d.ogg", QByteArray("OggS") + QByteArray(5000, '\0'));
    // e.wav stops right after the fmt chunk's name, so no format can be read; it is still a sound,
    // described by kind and size only.
    put("sound/e.wav", QByteArray("RIFF\0\0\0\0WAVEfmt ", 16));

    struct Case {
        const char *path;
        QByteArray bytes;
        QString description;
    } cases[] = {
        {"sound/a.wav", exact, "0:01.5, 44.1 kHz, stereo, WAV, 258 KB"},
        {"sound/b.wav", streamed, "0:12, 22.05 kHz, mono, WAV, 517 KB"},
        {"sound/c.mp3", QByteArray(2048, '\x7f'), "MP3 sound, 2 KB"},
        {"sound/d.ogg", QByteArray("OggS") + QByteArray(5000, '\0'), "Ogg Vorbis sound, 5 KB"},
        {"sound/e.wav", QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), "WAV sound, 16 bytes"},
    };
    for (const Case &c : cases) {
        const preview::Preview result = load(c.path);
        EXPECT_EQ(result.kind, Kind::Sound) << c.path;
        EXPECT_EQ(result.bytes, c.bytes) << c.path;
        EXPECT_EQ(result.description, c.description) << c.path;
    }
    EXPECT_EQ(load("sound/a.wav").suffix, QStringLiteral("wav"));
}

// maxTextBytes goes into Limits. description is the expected summary: the whole file's size
// counting any byte order mark, the encoding, and after a cut how many bytes are shown.
struct TextCase {
    const char *name;
    QByteArray bytes;
    qint64 maxTextBytes;
    QString text;
    QString description;
};

// Writes the byte order mark, then each UTF-16 code unit with its low or its high byte first. A
// character outside the BMP is already a surrogate pair in QString, so it comes out as four bytes.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        out.append(char(littleEndian ? u & 0xFF : u >> 8)).append(char(littleEndian ? u >> 8 : u & 0xFF));
    }
    return out;
}

// ASCII plus à, ☂ and an emoji outside the BMP: 54 characters in 55 UTF-16 units. That makes 60
// bytes in UTF-8 (51 ASCII + 2 + 3 + 4) and 2 + 110 = 112 bytes as UTF-16 with its mark.
const QString captions = QStringLiteral("\"lang\" { \"Tokens\" { \"TF_Hat\" \"Chapeau à plume ☂ 😀\" } }");

// Cuts worked through: 48 units, 51 UTF-8 bytes, come before the emoji, so a 53-byte limit ends
// inside its four bytes and moves back to 51. The UTF-16 limit 2 + 2 * 49 = 100 keeps only the
// high surrogate and moves back to 98. Seven bytes of mark plus abcdef hold half a unit and drop
// to 6, the mark plus ab. Bytes that are not valid UTF-8 are expected read as Latin-1.
const TextCase textCases[] = {
    {"utf8_bom", QByteArray("\xEF\xBB\xBF") + captions.toUtf8(), 1024, captions, "63 bytes text, UTF-8"},
    {"utf8_plain", captions.toUtf8(), 1024, captions, "60 bytes text, UTF-8"},
    {"utf16_little_endian", utf16(captions, true), 1024, captions, "112 bytes text, UTF-16"},
    {"utf16_big_endian", utf16(captions, false), 1024, captions, "112 bytes text, UTF-16"},
    {"latin1", QByteArray("\"Name\" \"Caf\xE9 cr\xE8me\""), 1024, QStringLiteral("\"Name\" \"Café crème\""),
     "19 bytes text, Latin-1"},
    // Cut inside the four bytes of the emoji: the cut moves back to before it.
    {"utf8_cut_inside_a_character", captions.toUtf8(), 53, captions.left(captions.indexOf(QChar(0xD83D))),
     "60 bytes text, UTF-8, the first 51 bytes shown"},
    // Cut between the two halves of a surrogate pair.
    {"utf16_cut_inside_a_pair", utf16(captions, true), 2 + 2 * (captions.indexOf(QChar(0xD83D)) + 1),
     captions.left(captions.indexOf(QChar(0xD83D))), "112 bytes text, UTF-16, the first 98 bytes shown"},
    {"utf16_cut_odd", utf16(QStringLiteral("abcdef"), true), 7, QStringLiteral("ab"),
     "14 bytes text, UTF-16, the first 6 bytes shown"},
    {"empty", QByteArray(), 1024, QString(), "0 bytes text, UTF-8"},
};

// Each TextCase runs in its own instance of the folder fixture, so every case writes to a fresh
// temporary mod.
class TextFile : public FolderMod, public testing::WithParamInterface<TextCase> {};

TEST_P(TextFile, IsDecodedAsTheGameReadsIt)
{
    const TextCase &c = GetParam();
    put("resource/tf_english.txt", c.bytes);
    preview::Limits limits;
    limits.maxTextBytes = c.maxTextBytes;
    const preview::Preview result = load("resource/tf_english.txt", limits);
    ASSERT_EQ(result.kind, Kind::Text) << result.message.toStdString();
    EXPECT_EQ(result.text, c.text);
    // A decoder that split a cut character or pair would leave a replacement character even where
    // the length looks right.
    EXPECT_FALSE(result.text.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(result.description, c.description);
}

// The case's name becomes the test name's suffix, such as
// Encodings/TextFile.IsDecodedAsTheGameReadsIt/latin1, so names must be distinct and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Encodings, TextFile, testing::ValuesIn(textCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FolderMod, EveryScriptAndConfigSuffixIsText)
{
    for (const char *path : {"resource/ui/hud.res", "cfg/autoexec.cfg", "materials/x.vmt", "scripts/items.vdf",
                             "maps/cp_x.lst", "scripts/vscripts/a.nut", "scripts/game_sounds.txt"}) {
        put(path, "\"key\" \"value\"");
        const preview::Preview result = load(path);
        EXPECT_EQ(result.kind, Kind::Text) << path;
        EXPECT_EQ(result.text, QStringLiteral("\"key\" \"value\"")) << path;
    }
}

// Encodes the picture into memory with Qt's writer for the named format, giving file bytes to put
// in the mod.
QByteArray saved(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// An uncompressed 32-bit TGA, rows from the bottom up (Qt writes no TGA),
// with or without the TGA 2.0 footer.
QByteArray tga(const QImage &source, bool footer)
{
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    QByteArray out(18, '\0');
    out[2] = 2; // uncompressed true colour
    qToLittleEndian<quint16>(quint16(image.width()), out.data() + 12);
    qToLittleEndian<quint16>(quint16(image.height()), out.data() + 14);
    out[16] = 32;
    out[17] = 8; // 8 alpha bits, origin at the bottom left
    // Rows go out from the last to the first to match the bottom-left origin, each pixel reordered
    // from the RGBA scanline to B, G, R, A.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x) {
            const uchar *p = image.constScanLine(y) + x * 4;
            out.append(char(p[2])).append(char(p[1])).append(char(p[0])).append(char(p[3]));
        }
    // Eight zero bytes for the two footer offsets, then the signature with its terminating zero,
    // 18 bytes in all.
    if (footer)
        out += QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.\0", 18);
    return out;
}

// PNG and both TGA forms must round-trip exactly, which checks row and channel order. JPEG is
// lossy, so only its size is compared. d.png is a PNG signature followed by filler and must be
// refused.
TEST_F(FolderMod, PicturesAreDecodedAndLimited)
{
    const QImage image = samplePicture(12, 6);
    put("materials/a.png", saved(image, "PNG"));
    put("materials/b.tga", tga(image, false));
    put("materials/e.tga", tga(image, true));
    put("materials/c.jpg", saved(image.convertToFormat(QImage::Format_RGB32), "JPEG"));
    put("materials/d.png", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(200, '\x42'));

    const preview::Preview png = load("materials/a.png");
    ASSERT_EQ(png.kind, Kind::Image) << png.message.toStdString();
    EXPECT_EQ(png.image.convertToFormat(QImage::Format_RGBA8888), image);
    EXPECT_EQ(png.description, QStringLiteral("12 × 6, PNG"));

    for (const char *path : {"materials/b.tga", "materials/e.tga"}) {
        const preview::Preview targa = load(path);
        ASSERT_EQ(targa.kind, Kind::Image) << path << ": " << targa.message.toStdString();
        EXPECT_EQ(targa.image.convertToFormat(QImage::Format_RGBA8888), image) << path;
        EXPECT_EQ(targa.description, QStringLiteral("12 × 6, TGA")) << path;
    }

    const preview::Preview jpeg = load("materials/c.jpg");
    ASSERT_EQ(jpeg.kind, Kind::Image) << jpeg.message.toStdString();
    EXPECT_EQ(jpeg.image.size(), image.size());
    EXPECT_EQ(jpeg.description, QStringLiteral("12 × 6, JPEG"));

    const preview::Preview damaged = load("materials/d.png");
    EXPECT_EQ(damaged.kind, Kind::Refused);
    EXPECT_TRUE(damaged.message.contains("cannot be decoded as PNG")) << damaged.message.toStdString();

    preview::Limits limits;
    // One byte below 12 * 6 * 4 = 288, four bytes for each pixel, so the small PNG is refused for
    // its decoded size and the message names 12 × 6.
    limits.maxImageBytes = 12 * 6 * 4 - 1;
    const preview::Preview tooLarge = load("materials/a.png", limits);
    EXPECT_EQ(tooLarge.kind, Kind::Refused);
    EXPECT_TRUE(tooLarge.message.contains("12 × 6")) << tooLarge.message.toStdString();
}

// Packs a source folder holding a texture, UTF-16 captions, a one-second WAV and a 100000-byte MP3
// into hat.vpk before each test. load previews entries of that package, with true in Source
// marking a package.
class PackageMod : public testing::Test {
protected:
    void SetUp() override
    {
        image = samplePicture(16, 8);
        const QString folder = temp.filePath("src");
        writeFile(folder + "/materials/models/hat.vtf", vtfBytes(image));
        writeFile(folder + "/resource/tf_english.txt", utf16(captions, true));
        writeFile(folder + "/sound/hit.wav", wav(11025, 1, 11025 * 2, 11025 * 2));
        writeFile(folder + "/sound/big.mp3", QByteArray(100000, 'm'));
        package = temp.filePath("hat.vpk");
        vpk::writePackage(folder, package);
    }
    preview::Preview load(const QString &path, const preview::Limits &limits = {}) const
    {
        return preview::load(Source{package, true, path}, limits);
    }

    QTemporaryDir temp;
    QImage image;
    QString package;
};

TEST_F(PackageMod, FilesAreReadFromThePackage)
{
    const preview::Preview texture = load("materials/models/hat.vtf");
    ASSERT_EQ(texture.kind, Kind::Image) << texture.message.toStdString();
    EXPECT_EQ(texture.image.convertToFormat(QImage::Format_RGBA8888), image);

    const preview::Preview text = load("resource/tf_english.txt");
    ASSERT_EQ(text.kind, Kind::Text) << text.message.toStdString();
    EXPECT_EQ(text.text, captions);

    const preview::Preview sound = load("sound/hit.wav");
    ASSERT_EQ(sound.kind, Kind::Sound) << sound.message.toStdString();
    EXPECT_EQ(sound.bytes, wav(11025, 1, 11025 * 2, 11025 * 2));
    // 11025 * 2 bytes of 11025 Hz mono data is exactly one second, hence 0:01.0.
    EXPECT_TRUE(sound.description.startsWith("0:01.0, 11.025 kHz, mono")) << sound.description.toStdString();

    // Looked up without regard to case, like the game.
    EXPECT_EQ(load("Materials/Models/HAT.vtf").kind, Kind::Image);
}

TEST_F(PackageMod, MissingEntriesLargeEntriesAndDamagedPackagesAreRefused)
{
    const preview::Preview missing = load("materials/models/gone.vtf");
    EXPECT_EQ(missing.kind, Kind::Refused);
    EXPECT_TRUE(missing.message.contains("no longer in the package")) << missing.message.toStdString();

    preview::Limits limits;
    limits.maxFileBytes = 99999;
    const preview::Preview large = load("sound/big.mp3", limits);
    EXPECT_EQ(large.kind, Kind::Refused);
    // 100000 / 1024 = 97.7, shown as 98 KB.
    EXPECT_TRUE(large.message.contains("98 KB")) << large.message.toStdString();

    // One byte of the texture's data changed: the entry's CRC no longer matches.
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The VTF signature marks where the texture's data lies. One bit of the byte 100 past it is
    // flipped, and the whole file is written back at the same length.
    const qsizetype at = bytes.indexOf(QByteArray("VTF\0", 4));
    ASSERT_GE(at, 0);
    bytes[at + 100] = char(bytes[at + 100] ^ 0x40);
    file.seek(0);
    file.write(bytes);
    file.close();
    const preview::Preview damaged = load("materials/models/hat.vtf");
    EXPECT_EQ(damaged.kind, Kind::Refused);
    EXPECT_TRUE(damaged.message.contains("from the package")) << damaged.message.toStdString();

    const preview::Preview gone = preview::load(Source{temp.filePath("none.vpk"), true, "a.txt"});
    EXPECT_EQ(gone.kind, Kind::Refused);
    EXPECT_FALSE(gone.message.isEmpty());
}

} // namespace
