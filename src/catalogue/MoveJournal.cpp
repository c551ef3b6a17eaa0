#include "catalogue/MoveJournal.h"

#include "core/FileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

namespace catalogue {

namespace {

const QString kPrefix = QStringLiteral(".kestrel-changes-");
// A record longer than this is no record of Kestrel's.
constexpr qint64 kMaxRecordBytes = 64LL * 1024 * 1024;

QByteArray encoded(const QString &path)
{
    return path.toUtf8().toPercentEncoding("/");
}

QString decoded(const QByteArray &field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

} // namespace

bool isMoveJournalName(const QString &name)
{
    return name.startsWith(kPrefix);
}

MoveJournal::MoveJournal(const QString &folder)
{
    static std::atomic<int> counter{0};
    m_file.setFileName(
        folder + kPrefix +
        QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter, 8, 10, QChar(u'0')));
}

MoveJournal::~MoveJournal()
{
    finish();
}

QString MoveJournal::record(const QList<FileMove> &moves)
{
    if (!m_file.isOpen() && !m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return QStringLiteral("Cannot write \"%1\": %2")
            .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
    QByteArray lines;
    for (const FileMove &move : moves)
        lines += encoded(move.from) + '\t' + encoded(move.to) + '\n';
    // No flush to the disk: the record has to outlive a killed Kestrel, and
    // the system keeps what was written for that.
    if (m_file.write(lines) != lines.size())
        return QStringLiteral("Cannot write \"%1\": %2")
            .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
    return {};
}

void MoveJournal::keep()
{
    m_file.close();
}

void MoveJournal::finish()
{
    if (!m_file.isOpen())
        return;
    m_file.close();
    m_file.remove();
}

QStringList undoInterruptedChanges(const QString &folder)
{
    QStringList undone;
    QStringList records =
        QDir(folder).entryList({kPrefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The latest change first: a later one (names inside a renamed mod) may
    // have moved what an earlier one had moved before.
    std::reverse(records.begin(), records.end());
    for (const QString &name : std::as_const(records)) {
        QFile file(folder + name);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRecordBytes)
            continue;
        QList<FileMove> moves;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 2)
                moves.append({decoded(fields[0]), decoded(fields[1])});
        }
        file.close();
        bool whole = true;
        for (auto it = moves.crbegin(); it != moves.crend(); ++it) {
            if (!core::pathExists(it->to) || core::pathExists(it->from))
                continue; // not made (or made and put back already)
            // A folder emptied and removed after its entries moved comes back first.
            QDir().mkpath(QFileInfo(it->from).absolutePath());
            if (core::moveNoReplace(it->to, it->from))
                undone << QDir::toNativeSeparators(it->from);
            else
                whole = false;
        }
        // A record that could not be played back whole stays for the next start.
        if (whole)
            QFile::remove(folder + name);
    }
    return undone;
}

} // namespace catalogue
