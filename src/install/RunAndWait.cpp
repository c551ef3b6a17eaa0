#include "install/RunAndWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

int RunAndWait(const QString &program, const QString &parameters)
{
    return RunAndWait(program, parameters, {});
}

int RunAndWait(const QString &program, const QString &parameters, const std::function<bool()> &alongside)
{
    QProcess process;
    process.setProgram(program);
#ifdef Q_OS_WIN
    process.setNativeArguments(parameters);
#else
    process.setArguments(QProcess::splitCommand(parameters));
#endif
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return -1;
    if (alongside && !alongside()) {
        process.kill();
        process.waitForFinished(-1);
        return -2;
    }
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
