#include "SplitVpk.h"

#include "vpk/VpkChecksum.h"

#include <QFile>
#include <QtEndian>

namespace {

void put32(QByteArray &out, quint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    out.append(b, 4);
}

void put16(QByteArray &out, quint16 value)
{
    char b[2];
    qToLittleEndian(value, b);
    out.append(b, 2);
}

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
    for (auto it = files.cbegin(); it != files.cend(); ++it, ++index) {
        const QString &path = it.key();
        const qsizetype slash = path.lastIndexOf(u'/');
        const qsizetype dot = path.lastIndexOf(u'.');
        groups[path.mid(dot + 1)][path.left(slash)].append({path.mid(slash + 1, dot - slash - 1), index});
        const QString part = base + QStringLiteral("_%1.vpk").arg(index, 3, 10, QLatin1Char('0'));
        writeFile(folder + u'/' + part, it.value());
        written.append(part);
    }
    const QList<QByteArray> contents = files.values();
    QByteArray tree;
    for (auto ext = groups.cbegin(); ext != groups.cend(); ++ext) {
        tree.append(ext.key().toUtf8()).append('\0');
        for (auto dir = ext->cbegin(); dir != ext->cend(); ++dir) {
            tree.append(dir.key().toUtf8()).append('\0');
            for (const auto &[name, archive] : dir.value()) {
                const QByteArray &data = contents.at(archive);
                tree.append(name.toUtf8()).append('\0');
                put32(tree, vpk::crc32Update(0, data.constData(), data.size()));
                put16(tree, 0);
                put16(tree, quint16(archive));
                put32(tree, 0);
                put32(tree, quint32(data.size()));
                put16(tree, 0xFFFF);
            }
            tree.append('\0');
        }
        tree.append('\0');
    }
    tree.append('\0');
    QByteArray dirFile;
    put32(dirFile, 0x55AA1234);
    put32(dirFile, 1);
    put32(dirFile, quint32(tree.size()));
    dirFile.append(tree);
    writeFile(folder + u'/' + written.first(), dirFile);
    return written;
}
