/*
 * Both steps are empty here: prepareEnvironment sets nothing and wireSubsystems ignores the
 * window.
 */
#include "app/ui/Wiring.h"

#include "app/ui/MainWindow.h"

void prepareEnvironment()
{
}

void wireSubsystems(MainWindow &window)
{
    Q_UNUSED(window);
}
