#include "app/SingleInstance.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Themes.h"
#include "core/ui/QtPrompter.h"
#include "online/ui/WebEngineSetup.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QTimer>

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

    // A second start (a file opened from the file manager while Kestrel
    // runs) hands its file to the running Kestrel and ends.
    const QStringList arguments = QApplication::arguments().mid(1);
    app::SingleInstance instance(platform::dataFolderBase());
    if (instance.handToRunning(arguments.join(QString())))
        return 0;
    instance.listen();

    app::MainWindow::Options options;
    options.arguments = arguments;
    options.withSubsystems = true;
    app::MainWindow window(options);
    window.placeOnScreen();
    window.show();
    QObject::connect(&instance, &app::SingleInstance::fileHandedOver, &window, &app::MainWindow::HandOver);
    // For the start-up smoke test: close again after the given time.
    const int quitAfter = qEnvironmentVariableIntValue("KESTREL_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &window, &QWidget::close);
    return app.exec();
}
