#include "app/ui/MainWindow.h"
#include "app/ui/Wiring.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    prepareEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrel"));
    QApplication::setApplicationVersion(MainWindow::GetVersionText());

    MainWindow::Options options;
    options.arguments = QApplication::arguments().mid(1);
    MainWindow window(options);
    wireSubsystems(window);
    window.show();
    // For the start-up smoke test: close again after the given time.
    const int quitAfter = qEnvironmentVariableIntValue("KESTREL_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &window, &QWidget::close);
    return app.exec();
}
