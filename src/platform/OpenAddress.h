#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace platform {

// Hands an address (steam://...) to the program the desktop opens such
// addresses with, without waiting for it. done runs later on this thread,
// and never once context is gone: with an empty text when a program took the
// address, else with why none did. On Linux the answer comes from xdg-open's
// exit code (3: nothing opens such addresses), which QDesktopServices never
// reads. A program that is still running after a while has taken the address,
// and done is not run for it.
void openAddress(const QUrl &address, QObject *context, std::function<void(const QString &whyNot)> done);

} // namespace platform
