/*
 * Implements the temporary game folder. The constructor creates the three tf subfolders inside a
 * QTemporaryDir. Every helper then resolves its relative path against that root before it creates,
 * reads, checks or timestamps a file there.
 */
#include "TempGame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempGame::TempGame()
{
    for (const char *sub : {"tf/custom", "tf/custom_disabled", "tf/custom_info"})
        QDir().mkpath(path(QString::fromLatin1(sub)));
}

QString TempGame::root() const
{
    return m_dir.path();
}

QString TempGame::path(const QString &rel) const
{
    return root() + u'/' + rel;
}

QString TempGame::write(const QString &rel, const QByteArray &bytes) const
{
    const QString full = path(rel);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    // When the file cannot be opened nothing is written, but the full path is still returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return full;
}

QString TempGame::mkdir(const QString &rel) const
{
    const QString full = path(rel);
    QDir().mkpath(full);
    return full;
}

QByteArray TempGame::read(const QString &rel) const
{
    QFile f(path(rel));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TempGame::exists(const QString &rel) const
{
    return QFileInfo::exists(path(rel));
}

void TempGame::setModified(const QString &rel, const QDateTime &when) const
{
    QFile f(path(rel));
    // The file is opened read-write only because setFileTime needs an open file; its contents are
    // left as they are.
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(when, QFileDevice::FileModificationTime);
}
