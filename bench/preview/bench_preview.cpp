// Preview speed: a 1024 × 1024 DXT5 texture (with its mip levels, as the game
// ships them) inside a VPK package, read and decoded by preview::load, against
// reading the same bytes from the package alone (vpk::Package open, find,
// read). Each figure is the best of 20 runs with the package in the page
// cache. The target: a texture shown within 50 ms.
//
//   bench_preview [work-folder]     (default: a temporary folder)
//
// KESTREL_BENCH_SMALL=1: a 256 × 256 texture, 3 runs.

#include "BenchSize.h"

#include "preview/Preview.h"
#include "vpk/VpkReader.h"
#include "vpk/VpkWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <squish.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

const int Size = benchSize(1024, 256);
const int Runs = benchSize(20, 3);

// A VTF 7.5 file: header, resource directory (thumbnail, image), a 16 × 16
// DXT1 thumbnail, then every mip level of a noisy picture from 1 × 1 up.
QByteArray texture(int size)
{
    std::mt19937 random(7);
    std::vector<squish::u8> rgba(size_t(size) * size * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = squish::u8((i / 4 % size) / 4 + random() % 32);
    QByteArray levels;
    int mips = 0;
    for (int s = size; s >= 1; s /= 2)
        ++mips;
    for (int mip = mips - 1; mip >= 0; --mip) {
        const int s = std::max(1, size >> mip);
        QByteArray blocks(squish::GetStorageRequirements(s, s, squish::kDxt5), Qt::Uninitialized);
        // Range fit: fast to write, and the decoder's work is the same.
        squish::CompressImage(rgba.data(), s, s, size * 4, blocks.data(), squish::kDxt5 | squish::kColourRangeFit);
        levels += blocks;
    }
    const int headerSize = 80 + 2 * 8;
    QByteArray thumbnail(squish::GetStorageRequirements(16, 16, squish::kDxt1), '\0');
    QByteArray header(headerSize, '\0');
    std::memcpy(header.data(), "VTF\0", 4);
    qToLittleEndian<quint32>(7, header.data() + 4);
    qToLittleEndian<quint32>(5, header.data() + 8);
    qToLittleEndian<quint32>(headerSize, header.data() + 12);
    qToLittleEndian<quint16>(quint16(size), header.data() + 16);
    qToLittleEndian<quint16>(quint16(size), header.data() + 18);
    qToLittleEndian<quint16>(1, header.data() + 24);
    qToLittleEndian<quint32>(15, header.data() + 52); // DXT5
    header[56] = char(mips);
    qToLittleEndian<quint32>(13, header.data() + 57); // DXT1 thumbnail
    header[61] = header[62] = 16;
    qToLittleEndian<quint16>(1, header.data() + 63);
    qToLittleEndian<quint32>(2, header.data() + 68);
    header[80] = 0x01;
    qToLittleEndian<quint32>(headerSize, header.data() + 84);
    header[88] = 0x30;
    qToLittleEndian<quint32>(quint32(headerSize + thumbnail.size()), header.data() + 92);
    return header + thumbnail + levels;
}

double bestMs(const std::function<void()> &work)
{
    double fastest = 1e9;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString mod = base + "/PreviewMod";
    const QString inside = QStringLiteral("materials/models/player/items/hat_color.vtf");
    QDir(mod).removeRecursively();
    QDir().mkpath(mod + "/materials/models/player/items");
    // Other files beside it, so the package has a tree to search.
    for (int i = 0; i < 200; ++i) {
        QFile other(QStringLiteral("%1/materials/models/player/items/other_%2.vmt").arg(mod).arg(i));
        other.open(QIODevice::WriteOnly);
        other.write("\"VertexLitGeneric\" { \"$basetexture\" \"x\" }");
    }
    const QByteArray bytes = texture(Size);
    {
        QFile file(mod + "/" + inside);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    const QString package = base + "/preview_mod.vpk";
    QFile::remove(package);
    vpk::writePackage(mod, package);
    std::printf("%d x %d DXT5 texture, %lld bytes, in %s\n", Size, Size, qint64(bytes.size()), qPrintable(package));

    qint64 readBytes = 0;
    const double read = bestMs([&] {
        const auto opened = vpk::Package::open(package);
        readBytes = opened->read(*opened->find(inside)).size();
    });
    preview::Preview shown;
    const double load = bestMs([&] { shown = preview::load({package, true, inside}); });
    const double decode = bestMs([&] { shown = preview::decodeVtf(bytes); });
    if (readBytes != bytes.size() || shown.kind != preview::Kind::Image || shown.image.width() != Size) {
        std::printf("the texture was not read back: %s\n", qPrintable(shown.message));
        return 1;
    }

    std::printf("read the bytes from the package:  %7.2f ms\n", read);
    std::printf("preview::load (read and decode):  %7.2f ms   ratio %.2f   (%s)\n", load, load / read,
                qPrintable(shown.description));
    std::printf("decodeVtf of the bytes alone:     %7.2f ms   ratio %.2f\n", decode, decode / read);

    QDir(mod).removeRecursively();
    QFile::remove(package);
    return 0;
}
