#pragma once

#include <QString>

#include <functional>

// Starts an external program with a parameter line and waits, without a time
// limit, until it ends. The window keeps repainting meanwhile. A program that
// cannot start returns at once. Returns the exit code, or -1 when the program
// did not start or crashed.
int RunAndWait(const QString &program, const QString &parameters);

// The same, running alongside(): work of the caller's own done while the
// program runs (on this thread, after the start). When alongside() returns
// false the program is stopped and -2 is returned.
int RunAndWait(const QString &program, const QString &parameters, const std::function<bool()> &alongside);
