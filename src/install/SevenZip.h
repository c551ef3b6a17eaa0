#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Running the user's 7-Zip to unpack one archive.

namespace install {

// The arguments: extract with full paths into folder, answer yes to
// overwrites, progress on standard output, no wildcard matching, the
// password (an empty one when none is known, so 7-Zip never asks for one),
// and "--" so that an archive name starting with "-" is not read as a switch.
QStringList sevenZipExtractArguments(const QString &archive, const QString &folder, const QString &password);

struct SevenZipRun {
    bool started = false;
    bool cancelled = false;     // progress() or alongside() asked to stop
    int exitCode = -1;          // 7-Zip's: 0 done, 1 warnings, 2 and up errors; -1 crashed
    QString errors;             // what 7-Zip wrote to its error output
    bool wrongPassword = false; // 7-Zip reported a missing or wrong password
};

// Starts 7-Zip with an empty standard input and waits for it, blocking the
// calling thread (run it in a job, never on the window's thread).
// alongside() runs once right after the start; progress() gets the latest
// percentage 7-Zip reported at least every 100 ms. Either returning false
// stops 7-Zip.
SevenZipRun runSevenZipExtract(const QString &program, const QStringList &arguments,
                               const std::function<bool()> &alongside,
                               const std::function<bool(int percent)> &progress);

} // namespace install
