// Independent check: packages Kestrel writes are read by another VPK
// implementation, the npm package "vpk" run under Node.js. The package is
// installed into the build folder on first use; the test is skipped only when
// Node.js itself is missing.
#include "VpkTestUtil.h"

#include "vpk/VpkPacker.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Runs a program; returns its standard output, or fails the test.
QByteArray run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << " failed:\n"
                      << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

} // namespace

TEST(VpkNode, NpmVpkParserReadsKestrelPackages)
{
    const QString node = QStandardPaths::findExecutable("node");
    if (node.isEmpty())
        GTEST_SKIP() << "Node.js is not installed";
    const QString prefix = QStringLiteral(KESTREL_NPM_PREFIX);
    if (!QFileInfo::exists(prefix + "/node_modules/vpk/index.js")) {
        const QString npm = QStandardPaths::findExecutable("npm");
        ASSERT_FALSE(npm.isEmpty()) << "Node.js is installed but npm is not";
        // Without the npm registry (an offline machine) the reader cannot be
        // fetched: that is a skip, not a failure of Kestrel's packages.
        QProcess ping;
        ping.start(npm, {"ping"});
        if (!ping.waitForFinished(60000) || ping.exitStatus() != QProcess::NormalExit || ping.exitCode() != 0)
            GTEST_SKIP() << "the npm registry cannot be reached";
        run(npm, {"install", "--no-audit", "--no-fund", "--prefix", prefix, "vpk"}, 240000);
        ASSERT_TRUE(QFileInfo::exists(prefix + "/node_modules/vpk/index.js")) << "npm could not install vpk";
    }

    Scratch s;
    QByteArray big(2 * 1024 * 1024 + 5, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((quint32(i) * 7919u) >> 3); // unsigned: the product passes INT_MAX
    const QMap<QString, QByteArray> source{
        {"Materials/Models/Player/Hat.vtf", big},
        {"materials/models/player/hat.vmt", "\"VertexLitGeneric\" { \"$basetexture\" \"x\" }"},
        {"scripts/items/items_game.txt", "\"items_game\" {}"},
        {"scripts/empty.txt", ""},
        {"README", "no extension"},
        {".hidden", "only an extension"},
        {"sound/ui/hit.sound.wav", "two dots"},
        {"top.cfg", "in the root"},
    };
    for (auto it = source.begin(); it != source.end(); ++it)
        s.write("Mod/" + it.key(), it.value());
    vpk::packFolder(s.path("Mod"));

    const QByteArray output = run(node, {QStringLiteral(KESTREL_NODE_SCRIPT), prefix, s.path("Mod.vpk")}, 60000);
    const QJsonObject result = QJsonDocument::fromJson(output).object();
    EXPECT_EQ(result.value("version").toInt(), 2);
    const QJsonObject files = result.value("files").toObject();
    EXPECT_EQ(files.size(), source.size()) << output.toStdString();
    for (auto it = source.begin(); it != source.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject file = files.value(it.key().toLower()).toObject();
        EXPECT_EQ(file.value("size").toInteger(-1), it.value().size());
        EXPECT_EQ(file.value("md5").toString(),
                  QString::fromLatin1(QCryptographicHash::hash(it.value(), QCryptographicHash::Md5).toHex()));
    }
}
