/*
 * Starts the self-replace command detached, with its output and errors discarded; an empty program
 * starts nothing.
 */
#include "online/UpdateCheck.h"

#include <QProcess>

namespace online {

void startSelfReplace(const SelfReplaceCommand &command)
{
    if (command.program.isEmpty())
        return;
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}

} // namespace online
