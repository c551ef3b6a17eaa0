#pragma once

#include "QtPrinters.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

// A temporary game folder: <root>/tf/{custom,custom_disabled,custom_info}.
// Helpers create files and folders below the root by relative path.
class TempGame {
public:
    TempGame();

    QString root() const;                   // no trailing "/"
    QString path(const QString &rel) const; // root + "/" + rel
    QString custom() const { return root() + QStringLiteral("/tf/custom/"); }
    QString disabled() const { return root() + QStringLiteral("/tf/custom_disabled/"); }
    QString info() const { return root() + QStringLiteral("/tf/custom_info/"); }

    // Writes a file (parents created); returns its full path.
    QString write(const QString &rel, const QByteArray &bytes = {}) const;
    // Creates a folder (parents created); returns its full path.
    QString mkdir(const QString &rel) const;
    QByteArray read(const QString &rel) const;
    bool exists(const QString &rel) const;
    void setModified(const QString &rel, const QDateTime &when) const;

private:
    QTemporaryDir m_dir;
};
