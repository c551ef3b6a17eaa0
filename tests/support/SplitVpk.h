#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Writes a small split VPK package (version 1) into folder: "<base>_dir.vpk"
// holding the directory tree, and one numbered archive file per entry
// ("<base>_000.vpk", "<base>_001.vpk"...) holding that entry's bytes. Entry
// paths need a folder ("materials/a.vtf"). Returns the file names written,
// directory file first.
QStringList writeSplitVpk(const QString &folder, const QString &base, const QMap<QString, QByteArray> &files);
