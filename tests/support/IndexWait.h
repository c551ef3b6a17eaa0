#pragma once

#include "catalogue/BackgroundIndex.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

// Runs the test's event loop until the background index has no read running
// or waiting; false when it is still busy after the time given.
inline bool waitForIndex(const catalogue::BackgroundIndex &index, int ms = 60000)
{
    const QDeadlineTimer deadline(ms);
    while (!index.idle() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return index.idle();
}
