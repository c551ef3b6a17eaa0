#include "platform/RunAndWait.h"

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
    // Blocks this thread, never the window's: callers run it in a job.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}
