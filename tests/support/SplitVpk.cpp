/*
 * Writes a directory VPK and one numbered archive per file. Each file's bytes go whole into its
 * own _NNN.vpk at offset 0, and the _dir.vpk tree points there. Paths are grouped by extension,
 * then folder, then name. The tree is written little-endian after a 12-byte header, with an empty
 * string ending each list.
 */
#include "SplitVpk.h"

#include "vpk/VpkChecksum.h"

#include <QDataStream>
#include <QFile>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

QStringList writeSplitVpk(const QString &folder, const QString &base, const QMap<QString, QByteArray> &files)
{
    // extension -> folder -> (name, archive index)
    QMap<QString, QMap<QString, QList<std::pair<QString, int>>>> groups;
    QStringList written = {base + QStringLiteral("_dir.vpk")};
    int index = 0;
    // index counts in the map's key order, the same order as files.values(), so
    // contents.at(archive) later finds the same bytes.
    for (auto it = files.cbegin(); it != files.cend(); ++it, ++index) {
        const QString &path = it.key();
        const qsizetype slash = path.lastIndexOf(u'/');
        const qsizetype dot = path.lastIndexOf(u'.');
        // "sound/ui/hit.wav" splits into extension "wav", folder "sound/ui" and name "hit".
        groups[path.mid(dot + 1)][path.left(slash)].append({path.mid(slash + 1, dot - slash - 1), index});
        // Padded to three digits: index 7 gives base_007.vpk.
        const QString part = base + QStringLiteral("_%1.vpk").arg(index, 3, 10, QLatin1Char('0'));
        writeFile(folder + u'/' + part, it.value());
        written.append(part);
    }
    const QList<QByteArray> contents = files.values();
    QByteArray tree;
    QDataStream out(&tree, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const auto text = [&out](const QString &value) {
        const QByteArray bytes = value.toUtf8();
        out.writeRawData(bytes.constData(), int(bytes.size()) + 1); // with its terminating zero
    };
    for (auto ext = groups.cbegin(); ext != groups.cend(); ++ext) {
        text(ext.key());
        for (auto dir = ext->cbegin(); dir != ext->cend(); ++dir) {
            text(dir.key());
            for (const auto &[name, archive] : dir.value()) {
                const QByteArray &data = contents.at(archive);
                text(name);
                // CRC, preload bytes, archive index, offset, length, terminator.
                out << vpk::crc32Update(0, data.constData(), data.size()) << quint16(0) << quint16(archive)
                    << quint32(0) << quint32(data.size()) << quint16(0xFFFF);
            }
            text(QString());
        }
        text(QString());
    }
    text(QString());
    QByteArray dirFile;
    QDataStream header(&dirFile, QIODevice::WriteOnly);
    header.setByteOrder(QDataStream::LittleEndian);
    // Signature, version 1, then the size of the tree that follows.
    header << quint32(0x55AA1234) << quint32(1) << quint32(tree.size());
    dirFile.append(tree);
    writeFile(folder + u'/' + written.first(), dirFile);
    return written;
}
