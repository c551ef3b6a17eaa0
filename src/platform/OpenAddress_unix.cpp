/*
 * Finds xdg-open and runs it on the address in a QProcess owned by context, turning its end into
 * the answer for done: empty text on exit code 0, a reason otherwise. Without xdg-open,
 * QDesktopServices opens the address and the answer is posted through a zero-delay timer, so done
 * still runs later and not inside this call. A start failure is answered from errorOccurred. A
 * failing end after kAnswerMs gives no answer, because an opener that ran that long has taken the
 * address.
 */
#include "platform/OpenAddress.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace platform {

namespace {

// xdg-open runs some openers to their end; one still running by then has taken the address.
constexpr qint64 kAnswerMs = 15000;

// A crash is checked first, then codes 3 and 4, then any other code: code 1 gives "xdg-open ended
// with code 1".
QString whyNotOpened(const QUrl &address, int code, QProcess::ExitStatus status)
{
    if (status != QProcess::NormalExit)
        return QStringLiteral("xdg-open stopped unexpectedly");
    if (code == 3)
        return QStringLiteral("no program on this system opens \"%1:\" addresses").arg(address.scheme());
    if (code == 4)
        return QStringLiteral("the program for \"%1:\" addresses failed").arg(address.scheme());
    return QStringLiteral("xdg-open ended with code %1").arg(code);
}

} // namespace

void openAddress(const QUrl &address, QObject *context, std::function<void(const QString &whyNot)> done)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        const bool taken = QDesktopServices::openUrl(address);
        QTimer::singleShot(0, context, [done = std::move(done), address, taken] {
            done(taken ? QString()
                       : QStringLiteral("no program on this system opens \"%1:\" addresses").arg(address.scheme()));
        });
        return;
    }
    auto *process = new QProcess(context);
    // Nothing is read from it: the program it starts may outlive Kestrel.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer running;
    running.start();
    // The timer is captured by value and keeps counting from the start, so an exit code 0 is
    // passed on however late it comes.
    QObject::connect(process, &QProcess::finished, context,
                     [process, done, address, running](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && code == 0)
                             done({});
                         else if (!running.hasExpired(kAnswerMs))
                             done(whyNotOpened(address, code, status));
                     });
    // Only FailedToStart answers here, since finished never comes after it; a crash is answered by
    // finished instead.
    QObject::connect(process, &QProcess::errorOccurred, context, [process, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        done(QStringLiteral("xdg-open could not be started: ") + process->errorString());
    });
    process->start(opener, {address.toString()});
}

} // namespace platform
