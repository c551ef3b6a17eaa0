#include "app/ui/MainWindow.h"
#include "app/ui/Themes.h"
#include "core/ui/QtPrompter.h"
#include "online/ui/WebEngineSetup.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    prepareWebEngineEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrel"));
    QApplication::setApplicationVersion(MainWindow::GetVersionText());
    {
        QtPrompter startupPrompter(nullptr);
        ThemeManager::activateStyle(QStringLiteral("Cobalt"), startupPrompter);
    }

    MainWindow::Options options;
    options.arguments = QApplication::arguments().mid(1);
    options.withSubsystems = true;
    MainWindow window(options);
    window.show();
    // For the start-up smoke test: close again after the given time.
    const int quitAfter = qEnvironmentVariableIntValue("KESTREL_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &window, &QWidget::close);
    return app.exec();
}
