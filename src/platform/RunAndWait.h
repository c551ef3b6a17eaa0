#pragma once

#include <QString>

// Starts an external program with a parameter line and waits, without a time
// limit, until it ends, blocking the calling thread (run it in a job, never on
// the window's thread). A program that
// cannot start returns at once. Returns the exit code, or -1 when the program
// did not start or crashed.
int RunAndWait(const QString &program, const QString &parameters);
