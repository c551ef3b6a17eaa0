#include "platform/OpenAddress.h"

#include <QDesktopServices>
#include <QTimer>

namespace platform {

void openAddress(const QUrl &address, QObject *context, std::function<void(const QString &whyNot)> done)
{
    // The shell answers at once whether a program is registered for the address.
    const bool taken = QDesktopServices::openUrl(address);
    QTimer::singleShot(0, context, [done = std::move(done), address, taken] {
        done(taken ? QString()
                   : QStringLiteral("no program on this system opens \"%1:\" addresses").arg(address.scheme()));
    });
}

} // namespace platform
