#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace install {

// What became of one file of a batch install.
struct BatchOutcome {
    enum Kind { Installed, Replaced, Staged, Kept, Failed, NotStarted };
    QString file; // the file's name as the user knows it
    Kind kind = Installed;
    QString reason{}; // why it failed
};

// The lines, at most shown of them, then "and N more" for the rest: a box
// stays readable whatever was dropped.
QStringList cappedLines(const QStringList &lines, int shown);
// The one question before a batch: "Install these N files?" with their names.
QString batchQuestion(const QStringList &fileNames);
// The summary after a batch: a section per outcome, in the order installed,
// replaced, unpacked, kept, failed (with why), not started.
QString batchSummary(const QList<BatchOutcome> &outcomes);
// Whether any file of the batch failed.
bool batchHasFailures(const QList<BatchOutcome> &outcomes);

} // namespace install
