#include "online/UpdateCheck.h"

#include <QProcess>

#include <windows.h>

namespace online {

void startSelfReplace(const SelfReplaceCommand &command)
{
    if (command.program.isEmpty())
        return;
    QProcess process;
    process.setProgram(command.program);
    process.setNativeArguments(command.nativeArguments);
    // The interpreter runs without a window of its own.
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NO_WINDOW; });
    process.startDetached();
}

} // namespace online
