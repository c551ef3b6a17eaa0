/*
 * The update rules shared by both systems: reading the descriptor's key=value lines, picking the
 * download page, comparing version texts, vetting addresses, and building the command that swaps
 * in a downloaded program. None of these functions uses the network or the disk.
 */
#include "online/UpdateCheck.h"

#include "core/TextFile.h"

#include <QDir>
#include <QHostAddress>

namespace online {

UpdateDescriptor parseUpdateDescriptor(const QStringList &lines)
{
    UpdateDescriptor d;
    for (const QString &line : lines) {
        // Lines without "=" are skipped; keys match case-sensitively and unknown keys are ignored,
        // so "version=2" sets nothing.
        if (!line.contains(QLatin1Char('=')))
            continue;
        const core::KeyValue kv = core::splitKeyValue(line);
        if (kv.key == QLatin1String("Version"))
            d.version = kv.value;
        else if (kv.key == QLatin1String("File"))
            d.fileUrl = kv.value;
        else if (kv.key == QLatin1String("LinuxFile"))
            d.linuxFileUrl = kv.value;
        else if (kv.key == QLatin1String("Page"))
            d.pageUrl = kv.value;
        else if (kv.key == QLatin1String("Changes"))
            d.changelog += kv.value + QLatin1Char('\n');
    }
    return d;
}

QString UpdateDescriptor::downloadPage(const QUrl &descriptorUrl) const
{
    if (!pageUrl.isEmpty())
        return pageUrl;
    return descriptorUrl.resolved(QUrl(QStringLiteral("/"))).toString();
}

bool isUpdateOffered(const QString &runningVersion, const QString &offeredVersion)
{
    // QByteArray compares its bytes unsigned, a proper prefix being smaller.
    return runningVersion.toLatin1() < offeredVersion.toLatin1();
}

bool isAllowedUpdateAddress(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    // A host that is not an address literal gives a null QHostAddress, which is not loopback, so
    // over http only "localhost", 127.x.x.x or ::1 pass.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QString SelfReplaceCommand::text() const
{
    if (!nativeArguments.isEmpty())
        return program + QLatin1Char(' ') + nativeArguments;
    QStringList parts{program};
    // Arguments with a space, double quote or dollar are single-quoted with each inner ' turned
    // into '\'', e.g. a b's becomes 'a b'\''s'.
    for (const QString &a : arguments)
        parts << (a.contains(QLatin1Char(' ')) || a.contains(QLatin1Char('"')) || a.contains(QLatin1Char('$'))
                      ? QLatin1Char('\'') + QString(a).replace(QLatin1String("'"), QLatin1String("'\\''")) +
                            QLatin1Char('\'')
                      : a);
    return parts.join(QLatin1Char(' '));
}

SelfReplaceCommand selfReplaceCommand(TargetOs os, const QString &comspec, const QString &dataFolder,
                                      const QString &exePath)
{
    SelfReplaceCommand c;
    if (os == TargetOs::Windows) {
        if (comspec.isEmpty())
            return c; // no interpreter: the start fails silently
        const QString folder = QString(dataFolder).replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QString exe = QString(exePath).replace(QLatin1Char('/'), QLatin1Char('\\'));
        c.program = comspec;
        // The two-echo ping waits about a second, Move /y overwrites the executable, and Start ""
        // launches it; each & step runs regardless of the one before.
        c.nativeArguments = QStringLiteral("/c ping -n 2 localhost > nul & Move /y \"") + folder +
                            QStringLiteral("KestrelUpdate.exe\" \"") + exe + QStringLiteral("\" & Start \"\" \"") +
                            exe + QStringLiteral("\"");
        return c;
    }
    // The same wait, move and start. The paths travel as positional
    // parameters, so no character in them can change the command.
    c.program = QStringLiteral("/bin/sh");
    // sh gets "kestrel-update" as $0, the download as $1 and the executable as $2; exec puts the
    // new program in place of the shell.
    c.arguments = {QStringLiteral("-c"), QStringLiteral("sleep 1; mv -f -- \"$1\" \"$2\"; exec \"$2\""),
                   QStringLiteral("kestrel-update"), dataFolder + QStringLiteral("KestrelUpdate"), exePath};
    return c;
}

} // namespace online
