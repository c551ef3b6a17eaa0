#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Themes.h"
#include "core/ui/QtPrompter.h"
#include "online/ui/WebEngineSetup.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

// A running Kestrel took the connection but has not answered: it is alive and
// busy (a large archive, a slow disk), and reads the files when it is free.
void tellRunningKestrelBusy(const QStringList &files)
{
    const QString text =
        files.isEmpty() ? QStringLiteral("Kestrel is busy.\nIts window comes up when it has finished its current work.")
        : files.size() == 1
            ? QStringLiteral("Kestrel is busy.\nIt will open \"%1\" when it has finished its current work.")
                  .arg(QDir::toNativeSeparators(files.first()))
            : QStringLiteral("Kestrel is busy.\nIt will open the %1 files when it has finished its current work.")
                  .arg(files.size());
    qInfo("Kestrel: %s", qPrintable(QString(text).replace(u'\n', u' ')));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Kestrel"), text, QMessageBox::Ok);
    const int quitAfter = qEnvironmentVariableIntValue("KESTREL_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &box, &QDialog::accept);
    box.exec();
}

} // namespace

int main(int argc, char **argv)
{
    online::prepareWebEngineEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrel"));
    QApplication::setApplicationVersion(app::MainWindow::GetVersionText());
    // Names the installed desktop entry (packaging/linux), so a Wayland
    // desktop shows the window with Kestrel's icon and menu name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.kestrel.Kestrel"));
    {
        core::QtPrompter startupPrompter(nullptr);
        app::ThemeManager::activateStyle(QStringLiteral("Cobalt"), startupPrompter);
    }

    // A second start (files opened from the file manager while Kestrel
    // runs) hands its files to the running Kestrel and ends. The running one
    // has a working folder of its own: names go over whole.
    const QStringList arguments = QApplication::arguments().mid(1);
    app::SingleInstance instance(platform::dataFolderBase());
    QStringList handed;
    for (const QString &file : app::commandLineFiles(arguments))
        handed << QFileInfo(file).absoluteFilePath();
    const int answerMs = qEnvironmentVariableIsSet("KESTREL_HANDOVER_WAIT_MS")
                             ? qEnvironmentVariableIntValue("KESTREL_HANDOVER_WAIT_MS")
                             : 10000;
    switch (instance.handToRunning(handed, answerMs)) {
    case app::SingleInstance::HandOver::Taken:
        return 0;
    case app::SingleInstance::HandOver::Busy:
        // Never a second Kestrel beside a busy one: the two would share the
        // game folder's staging area.
        tellRunningKestrelBusy(handed);
        return 0;
    case app::SingleInstance::HandOver::NoneRunning:
        break;
    }
    instance.listen();

    app::MainWindow::Options options;
    options.arguments = arguments;
    options.withSubsystems = true;
    app::MainWindow window(options);
    window.placeOnScreen();
    window.show();
    QObject::connect(&instance, &app::SingleInstance::filesHandedOver, &window, &app::MainWindow::HandOver);
    instance.startDelivering();
    // For the start-up smoke test: close again after the given time.
    const int quitAfter = qEnvironmentVariableIntValue("KESTREL_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &window, &QWidget::close);
    return app.exec();
}
