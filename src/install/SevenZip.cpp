/*
 * Builds a 7-Zip extraction command line and runs it to completion on the calling thread, polling
 * about every 100 ms. Standard output is scanned for percentages, which are passed to progress.
 * Error output is collected into the SevenZipRun result, and the wrong-password flag and exit code
 * are taken from there. When either callback returns false, the process is killed and marked
 * cancelled.
 */
#include "install/SevenZip.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace install {

QStringList sevenZipExtractArguments(const QString &archive, const QString &folder, const QString &password)
{
    QString out = QDir::toNativeSeparators(folder);
    // Without its trailing separator: on Windows a quoted "...\" would read
    // as an escaped quote.
    while (out.size() > 1 && (out.endsWith(u'/') || out.endsWith(u'\\')))
        out.chop(1);
    return {QStringLiteral("x"),        QStringLiteral("-y"),   QStringLiteral("-bso0"),
            QStringLiteral("-bsp1"),    QStringLiteral("-spd"), QStringLiteral("-p") + password,
            QStringLiteral("-o") + out, QStringLiteral("--"),   QDir::toNativeSeparators(archive)};
}

SevenZipRun runSevenZipExtract(const QString &program, const QStringList &arguments,
                               const std::function<bool()> &alongside, const std::function<bool(int percent)> &progress)
{
    SevenZipRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // 7-Zip must never wait for an answer that cannot come.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return run;
    // Set only once the start succeeded; a failed start returns with exitCode still -1.
    run.started = true;

    auto stop = [&] {
        run.cancelled = true;
        process.kill();
    };
    // Captures one to three digits before "%": in "  42% 3" it takes 42.
    static const QRegularExpression percentPattern(QStringLiteral("(\\d{1,3})%"));
    int lastPercent = 0;
    const auto readOutput = [&] {
        const QString text = QString::fromLocal8Bit(process.readAllStandardOutput());
        // The last match in a chunk wins; a chunk with no percentage leaves the previous value.
        for (auto it = percentPattern.globalMatch(text); it.hasNext();)
            lastPercent = it.next().captured(1).toInt();
        run.errors += QString::fromLocal8Bit(process.readAllStandardError());
    };
    if (alongside && !alongside())
        stop();
    while (!run.cancelled && process.state() != QProcess::NotRunning) {
        // Waits at most 100 ms, so progress still runs that often while 7-Zip prints nothing.
        process.waitForReadyRead(100);
        readOutput();
        if (progress && !progress(lastPercent))
            stop();
    }
    // After stop() the loop ends at once; this reaps the killed process.
    process.waitForFinished(-1);
    run.errors += QString::fromLocal8Bit(process.readAllStandardError());
    run.wrongPassword = run.errors.contains(QStringLiteral("Wrong password"), Qt::CaseInsensitive);
    // An end that is not normal gives -1, matching the field's "crashed" value.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

} // namespace install
