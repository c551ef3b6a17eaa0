/*
 * Turns one file of a mod into something the user can see or hear, and never lets an exception
 * escape. load wraps loadChecked and turns allocation failures and other std::exception errors
 * into Refused previews. loadChecked takes the suffix of the last path name and uses it to pick a
 * category. It refuses unknown suffixes before reading anything. Otherwise it gets the bytes from
 * a folder or a package and hands them to the decoder for that category. Both readers check
 * maxFileBytes before reading the data, and the folder reader keeps every resolved path inside the
 * mod's canonical folder.
 */
#include "preview/Preview.h"

#include "catalogue/VpkBoundary.h"
#include "platform/RegularFile.h"
#include "preview/SizeText.h"
#include "preview/SoundInfo.h"
#include "preview/TextDecode.h"
#include "vpk/VpkReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <exception>
#include <new>
#include <optional>

namespace preview {

namespace {

// The category decides both whether the file is read at all and which decoder runs.
enum class Category { Texture, Picture, Sound, Text, Other };

// Matching is exact, so the caller must pass a lower-cased suffix; loadChecked does, which lets
// "Foo.PNG" count as a picture.
Category categoryOf(const QString &suffix)
{
    static const QStringList pictures = {"png", "jpg", "jpeg", "tga", "bmp"};
    static const QStringList sounds = {"wav", "mp3", "ogg"};
    // Key-value files (materials, HUD layouts, item schemas, captions),
    // configs, lists, VScript (Squirrel) and the plain text that mods carry.
    static const QStringList texts = {"txt", "res", "cfg",  "vmt", "vdf", "lst", "nut", "gam",
                                      "inf", "ini", "vcd",  "vmf", "qc",  "smd", "fgd", "json",
                                      "xml", "htm", "html", "css", "js",  "md",  "log"};
    if (suffix == QLatin1String("vtf"))
        return Category::Texture;
    if (pictures.contains(suffix))
        return Category::Picture;
    if (sounds.contains(suffix))
        return Category::Sound;
    if (texts.contains(suffix))
        return Category::Text;
    return Category::Other;
}

// The suffix is kept even on refusal, so the caller still knows what kind of file was asked for.
Preview refused(const QString &suffix, const QString &message)
{
    Preview result;
    result.kind = Kind::Refused;
    result.suffix = suffix;
    result.message = message;
    return result;
}

// For example, a 100 MiB file under the default limit gives "... is 100 MB, more than the 64 MB a
// preview reads."
QString tooLarge(const QString &name, qint64 size, const Limits &limits)
{
    return QStringLiteral("\"%1\" is %2, more than the %3 a preview reads. Open it with another program to see it.")
        .arg(name, sizeText(size), sizeText(limits.maxFileBytes));
}

// A '/'-separated path inside a mod, split into its names; nullopt when it
// is empty, absolute or steps out of the mod ("..").
std::optional<QStringList> pathParts(const QString &path)
{
    // Backslashes and NUL characters are refused outright, so '/' is the only separator the checks
    // below need to handle.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
        path.contains(QChar(0)))
        return std::nullopt;
    // Empty names are dropped, so "materials//a.vmt/" gives ["materials", "a.vmt"].
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    // Any "." or ".." name fails the whole path; no normalising is attempted.
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    }
    return parts;
}

struct FileBytes {
    QByteArray bytes;
    QString error; // set when the bytes could not be had
};

// The file of a folder mod. The mod's file list keeps paths in lower case
// (the game looks them up that way), so a name that is not there as written
// is matched without regard to case. Links are followed only while they stay
// inside the mod.
FileBytes readFromFolder(const Source &source, const QString &name, const Limits &limits)
{
    // The canonical form resolves links, so the prefix test on the target compares resolved paths
    // on both sides; it is empty when the folder no longer exists.
    const QString root = QFileInfo(source.modPath).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return {{},
                QStringLiteral("The mod's folder \"%1\" is gone. Refresh the list of mods.")
                    .arg(QDir::toNativeSeparators(source.modPath))};
    const auto parts = pathParts(source.path);
    if (!parts)
        return {{}, QStringLiteral("\"%1\" is not a path inside the mod.").arg(source.path)};

    // The path is walked one name at a time so the case-insensitive fallback works at each level,
    // e.g. "materials/foo.vmt" finds "Materials/Foo.vmt".
    QString at = root;
    for (const QString &part : *parts) {
        QString next = at + QLatin1Char('/') + part;
        // The exact name is tried first; the folder is listed only when it is missing. When
        // several entries differ only by case, the first in listing order wins.
        if (!QFileInfo::exists(next)) {
            // Hidden and system entries are listed too, so names such as dotfiles can still be
            // matched.
            const QStringList names =
                QDir(at).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            const auto match = std::find_if(names.begin(), names.end(), [&](const QString &candidate) {
                return candidate.compare(part, Qt::CaseInsensitive) == 0;
            });
            if (match == names.end())
                return {{},
                        QStringLiteral("\"%1\" is no longer in the mod. Refresh the list of mods.").arg(source.path)};
            next = at + QLatin1Char('/') + *match;
        }
        at = next;
    }

    // Requiring root plus '/' as a prefix rules out both the root itself and a sibling folder
    // sharing the prefix, such as "mod" against "mod2".
    const QString target = QFileInfo(at).canonicalFilePath();
    if (target.isEmpty() || !target.startsWith(root + QLatin1Char('/')))
        return {{},
                QStringLiteral("\"%1\" is a link that leads outside the mod; Kestrel does not follow it for a "
                               "preview.")
                    .arg(source.path)};
    QFile file(target);
    // The open helper's own failure message is passed on unchanged.
    if (const core::Status opened = platform::openRegularFile(file); !opened)
        return {{}, opened.why()};
    // The size is checked after opening and before reading, so an oversized file is never loaded
    // into memory.
    const qint64 size = file.size();
    if (size > limits.maxFileBytes)
        return {{}, tooLarge(name, size, limits)};
    // A short read, such as a file that shrank after its size was taken, is reported as an error
    // instead of showing partial data.
    QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        return {{},
                QStringLiteral("Cannot read \"%1\": %2. Check that the file is still there and readable.")
                    .arg(QDir::toNativeSeparators(target), file.errorString())};
    return {bytes, {}};
}

// The file inside a package, read through Kestrel's own VPK reader (which
// checks its CRC); nothing is unpacked to disk.
FileBytes readFromPackage(const Source &source, const QString &name, const Limits &limits)
{
    // A KestrelError thrown while opening or reading the package becomes an error message; any
    // other exception goes on up to load.
    try {
        return catalogue::throughVpk([&]() -> FileBytes {
            const auto package = vpk::Package::open(source.modPath);
            // An exact lookup comes first, then a linear scan of every entry ignoring case; the
            // first match in entries() order is used.
            const vpk::Entry *entry = package->find(source.path);
            if (entry == nullptr) {
                for (const vpk::Entry &candidate : package->entries()) {
                    if (candidate.path.compare(source.path, Qt::CaseInsensitive) == 0) {
                        entry = &candidate;
                        break;
                    }
                }
            }
            if (entry == nullptr)
                return {
                    {},
                    QStringLiteral("\"%1\" is no longer in the package. Refresh the list of mods.").arg(source.path)};
            // The size comes from the directory entry, so an oversized file is refused before its
            // data is read.
            if (entry->size() > limits.maxFileBytes)
                return {{}, tooLarge(name, entry->size(), limits)};
            return {package->read(*entry), {}};
        });
    } catch (const core::KestrelError &error) {
        return {{}, QStringLiteral("Kestrel cannot read \"%1\" from the package: %2").arg(name, error.message())};
    }
}

Preview decodePicture(const QByteArray &bytes, const QString &suffix, const Limits &limits)
{
    // Qt names the JPEG format "jpeg"; the other picture suffixes are already Qt format names.
    const QByteArray format = suffix == QLatin1String("jpg") ? QByteArray("jpeg") : suffix.toLatin1();
    QBuffer buffer;
    // Qt reads only TGA files that end in the TGA 2.0 footer, which many
    // tools leave out; an empty footer says no more than a file without one.
    static const QByteArray tgaSignature("TRUEVISION-XFILE.\0", 18);
    // The appended footer is 8 zero bytes (extension and developer area offsets, zero meaning
    // absent) followed by the 18-byte signature, making the 26-byte footer Qt looks for.
    if (suffix == QLatin1String("tga") && !bytes.endsWith(tgaSignature))
        buffer.setData(bytes + QByteArray(8, '\0') + tgaSignature);
    else
        buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QString kind = suffix == QLatin1String("jpg") ? QStringLiteral("JPEG") : suffix.toUpper();
    const auto tooBig = [&](const QSize &size) {
        // This assumes 4 bytes per pixel, as in RGBA. It is computed in qint64 so large dimensions
        // cannot overflow int. A 4096 × 4096 picture is exactly 64 MiB and passes the default
        // limit, because the test is strict.
        const qint64 decoded = qint64(size.width()) * size.height() * 4;
        return decoded > limits.maxImageBytes
                   ? QStringLiteral("The picture is %1 × %2 pixels, %3 once decoded, more than the %4 a preview may "
                                    "use. Open it with an image editor to see it.")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(sizeText(decoded), sizeText(limits.maxImageBytes))
                   : QString();
    };
    // The size from the header, where the format gives one, before decoding.
    if (const QSize size = reader.size(); size.isValid()) {
        if (const QString message = tooBig(size); !message.isEmpty())
            return refused(suffix, message);
    }
    QImage image;
    if (!reader.read(&image))
        return refused(suffix, QStringLiteral("The picture cannot be decoded as %1: %2. The file may be damaged; the "
                                              "game will not show it either.")
                                   .arg(kind, reader.errorString()));
    if (const QString message = tooBig(image.size()); !message.isEmpty())
        return refused(suffix, message);
    Preview result;
    result.kind = Kind::Image;
    result.suffix = suffix;
    // Converting gives every picture the same pixel layout, whatever format it was read from.
    result.image = image.convertToFormat(QImage::Format_RGBA8888);
    // This gives, for example, "512 × 256, PNG" or "640 × 480, JPEG".
    result.description = QStringLiteral("%1 × %2, %3").arg(image.width()).arg(image.height()).arg(kind);
    return result;
}

Preview decodeSound(const QByteArray &bytes, const QString &suffix)
{
    Preview result;
    result.kind = Kind::Sound;
    result.suffix = suffix;
    // Sounds are not decoded here: the raw bytes go to the player and only the header is inspected
    // for the description.
    result.bytes = bytes;
    result.description = soundDescription(bytes, suffix);
    return result;
}

Preview loadChecked(const Source &source, const Limits &limits)
{
    // QFileInfo takes the text after the last dot, so "a.tar.gz" gives "gz" and a name without a
    // dot gives an empty suffix.
    const QString name = source.path.section(QLatin1Char('/'), -1);
    const QString suffix = QFileInfo(name).suffix().toLower();
    const Category category = categoryOf(suffix);
    // Unsupported kinds return before any file access, so no read error can be reported for them.
    if (category == Category::Other) {
        Preview result;
        result.kind = Kind::Unsupported;
        result.suffix = suffix;
        result.message = suffix.isEmpty()
                             ? QStringLiteral("Kestrel previews textures, pictures, sounds and text files; \"%1\" "
                                              "has no name ending that says which it is.")
                                   .arg(name)
                             : QStringLiteral("Kestrel previews textures, pictures, sounds and text files, not .%1 "
                                              "files.")
                                   .arg(suffix);
        return result;
    }

    const FileBytes file =
        source.isPackage ? readFromPackage(source, name, limits) : readFromFolder(source, name, limits);
    if (!file.error.isEmpty())
        return refused(suffix, file.error);

    switch (category) {
    case Category::Texture:
        return decodeVtf(file.bytes, limits);
    case Category::Picture:
        return decodePicture(file.bytes, suffix, limits);
    case Category::Sound:
        return decodeSound(file.bytes, suffix);
    case Category::Text: {
        Preview result;
        result.kind = Kind::Text;
        result.suffix = suffix;
        // decodeText cuts the text to maxTextBytes and notes the cut in its description.
        const DecodedText text = decodeText(file.bytes, limits.maxTextBytes);
        result.text = text.text;
        result.description = text.description;
        return result;
    }
    case Category::Other:
        break;
    }
    // Category::Other has already returned above, so no switch case falls through to here.
    Q_UNREACHABLE();
}

} // namespace

// bad_alloc is caught before std::exception, which it derives from, so running out of memory gets
// its own message.
Preview load(const Source &source, const Limits &limits)
{
    try {
        return loadChecked(source, limits);
    } catch (const std::bad_alloc &) {
        return refused(QFileInfo(source.path).suffix().toLower(),
                       QStringLiteral("There is not enough memory to show \"%1\". Close other programs and try "
                                      "again.")
                           .arg(source.path));
    } catch (const std::exception &error) {
        return refused(
            QFileInfo(source.path).suffix().toLower(),
            QStringLiteral("Kestrel cannot show \"%1\": %2").arg(source.path, QString::fromUtf8(error.what())));
    }
}

} // namespace preview
