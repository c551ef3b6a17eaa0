#include "online/UpdateCheck.h"

// The update rules of the system this program was built for; the rules
// themselves, for either system, are in UpdateCheck.cpp.

namespace online {

TargetOs currentTargetOs()
{
    return TargetOs::Windows;
}

QString updateFileName()
{
    return QStringLiteral("KestrelUpdate.exe");
}

SelfReplaceCommand selfReplaceCommand(const QString &dataFolder, const QString &exePath)
{
    return selfReplaceCommand(TargetOs::Windows, qEnvironmentVariable("COMSPEC"), dataFolder, exePath);
}

} // namespace online
