#include "platform/RunAndWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

int RunAndWait(const QString &program, const QString &parameters)
{
    QProcess process;
    process.setProgram(program);
#ifdef Q_OS_WIN
    process.setNativeArguments(parameters);
#else
    process.setArguments(QProcess::splitCommand(parameters));
#endif
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Nothing ever types into the program: it must not wait for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return -1;
    // Keep the window painted while the program runs; input is not taken (the
    // caller's window is blocked by the busy cursor and modal state).
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}
