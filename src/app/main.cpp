#include "app/ui/MainWindow.h"
#include "app/ui/Wiring.h"

#include <QApplication>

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
    return app.exec();
}
