/*
 * Gives the tools tests a fixture whose state paths point into a temporary game folder, and a
 * shell script installed as the game's packer. The script adds its argument count and arguments to
 * calls.txt beside it, then either exits with failure or tars a folder into name.vpk and untars
 * name.vpk into name. The helpers below read those calls and build or list such tar packages.
 */
#include "ToolsTestSupport.h"

#include "catalogue/ModInfo.h"
#include "core/TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace core;
using namespace catalogue;

ToolsFixtureBase::ToolsFixtureBase()
{
    state.GameFolder = game.root();
    state.FCustomPath = game.custom();
    state.FDisabledPath = game.disabled();
    state.FInfoPath = game.info();
}

KestrelModPtr ToolsFixtureBase::mod(const QString &name, bool isFolder, bool enabled)
{
    // A fixed date and size make records from this fixture differ only in name and flags.
    auto m = std::make_shared<KestrelMod>(name, QDateTime(QDate(2024, 3, 15), QTime(0, 0)), 100, isFolder, enabled);
    ReadModInfo(*m, state.FInfoPath);
    findThumbnail(*m, state.FInfoPath);
    return m;
}

void ToolsFixtureBase::writeInfo(const QString &name, const QStringList &lines)
{
    writeKestrelTextFile(state.FInfoPath + name + QStringLiteral(".txt"), lines);
}

void installStandInPacker(const TempGame &game, bool failing)
{
    QByteArray script = "#!/bin/sh\n"
                        "here=$(dirname \"$0\")\n"
                        "printf '%s\\n' \"$#\" \"$@\" >> \"$here/calls.txt\"\n";
    if (failing) {
        script += "exit 1\n";
    } else {
        script += "p=\"$1\"\n"
                  "case \"$p\" in\n"
                  "  *.vpk) mkdir -p \"${p%.vpk}\" && tar -C \"${p%.vpk}\" -xf \"$p\" ;;\n"
                  "  *) tar -C \"$p\" -cf \"$p.vpk\" . ;;\n"
                  "esac\n";
    }
    const QString path = game.write(QStringLiteral("bin/vpk.exe"), script);
    // The execute bits let the script run as a program despite its .exe name.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

QStringList standInCalls(const TempGame &game)
{
    // SkipEmptyParts drops the empty piece after the last newline, and any empty argument too.
    return QString::fromUtf8(game.read(QStringLiteral("bin/calls.txt"))).split(u'\n', Qt::SkipEmptyParts);
}

QMap<QString, QByteArray> standInPackageFiles(const QString &package)
{
    QTemporaryDir dir;
    QProcess::execute(QStringLiteral("tar"), {QStringLiteral("-C"), dir.path(), QStringLiteral("-xf"), package});
    // The temporary folder is removed when dir leaves scope, after filesBelow has read it.
    return filesBelow(dir.path());
}

void writeFiles(const QString &folder, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = folder + u'/' + it.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(it.value());
    }
}

void makeStandInPackage(const QString &package, const QMap<QString, QByteArray> &files)
{
    QTemporaryDir dir;
    writeFiles(dir.path(), files);
    QProcess::execute(QStringLiteral("tar"),
                      {QStringLiteral("-C"), dir.path(), QStringLiteral("-cf"), package, QStringLiteral(".")});
}
