/*
 * Turns a batch install into text for message boxes: the question before it, a summary grouped by
 * outcome after it, and whether anything failed. Long lists and long reasons are cut so each box
 * stays readable.
 */
#include "install/BatchReport.h"

namespace install {

namespace {

// Names listed in the question and per section of the summary.
constexpr int kQuestionNames = 20;
constexpr int kSectionLines = 10;
// A reason longer than this (7-Zip's output, say) is cut.
constexpr int kReasonChars = 300;

QString shortReason(const QString &reason)
{
    // Only the first line of a reason counts; a 450-character line becomes its first 300
    // characters plus "...".
    QString line = reason.section(u'\n', 0, 0).trimmed();
    if (line.size() > kReasonChars)
        line = line.left(kReasonChars) + QStringLiteral("...");
    return line;
}

} // namespace

QStringList cappedLines(const QStringList &lines, int shown)
{
    if (lines.size() <= shown)
        return lines;
    // With 25 lines and shown 10, gives the first 10 then "and 15 more", 11 lines in all.
    return lines.mid(0, shown) << QStringLiteral("and %1 more").arg(lines.size() - shown);
}

QString batchQuestion(const QStringList &fileNames)
{
    return QStringLiteral("Install these %1 files?\n\n").arg(fileNames.size()) +
           cappedLines(fileNames, kQuestionNames).join(u'\n');
}

QString batchSummary(const QList<BatchOutcome> &outcomes)
{
    // The table's order is the summary's order; a kind with no files gets no section.
    const struct {
        BatchOutcome::Kind kind;
        const char *heading;
    } sections[] = {
        {BatchOutcome::Installed, "Installed"},
        {BatchOutcome::Replaced, "Replaced the installed version"},
        {BatchOutcome::Staged, "Unpacked; choose what to install on the Install Manager page"},
        {BatchOutcome::Kept, "Not replaced; the installed version stays"},
        {BatchOutcome::Failed, "Not installed"},
        {BatchOutcome::NotStarted, "Not installed; installation was stopped before them"},
    };
    QStringList parts;
    for (const auto &section : sections) {
        QStringList lines;
        for (const BatchOutcome &o : outcomes)
            if (o.kind == section.kind)
                lines << (o.reason.isEmpty() ? o.file : o.file + QStringLiteral(": ") + shortReason(o.reason));
        // The heading counts every file of that kind, not only the lines shown.
        if (!lines.isEmpty())
            parts << QStringLiteral("%1 (%2):\n").arg(QLatin1String(section.heading)).arg(lines.size()) +
                         cappedLines(lines, kSectionLines).join(u'\n');
    }
    return parts.join(QStringLiteral("\n\n"));
}

bool batchHasFailures(const QList<BatchOutcome> &outcomes)
{
    // Files never started count as failures too, so the summary's icon is a warning.
    for (const BatchOutcome &o : outcomes)
        if (o.kind == BatchOutcome::Failed || o.kind == BatchOutcome::NotStarted)
            return true;
    return false;
}

} // namespace install
