#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// What lies in a folder, for comparing with what a test expects. Hidden and
// system entries count; links are listed, never followed.

// Sorted names of a folder's entries (files and folders, links included).
QStringList entriesOf(const QString &folder);
// Every path below a folder, relative, sorted ("a", "a/b.txt"...).
QStringList treeOf(const QString &folder);
// Every file below a folder: relative path -> contents.
QMap<QString, QByteArray> filesBelow(const QString &folder);
