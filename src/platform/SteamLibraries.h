#pragma once

#include "core/Status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <vector>

// Finding the game in every Steam library: Steam's own KeyValues text files
// (libraryfolders.vdf, appmanifest_*.acf) are read to learn where each library
// lies and which folder the game was installed into.
namespace platform {

// Deepest block nesting a KeyValues text may have; deeper input is refused
// rather than followed, so a damaged file cannot exhaust the stack.
inline constexpr int kVdfMaxDepth = 64;
// Largest KeyValues text read. Steam's files are a few KiB; anything far
// larger is not one of them.
inline constexpr qsizetype kVdfMaxBytes = 4 * 1024 * 1024;

// One entry of a KeyValues text: a key with either a string value or a block
// of child entries, kept in file order.
struct VdfNode {
    QString key;
    QString value;
    std::vector<VdfNode> children;
    bool isBlock = false;

    // The first child whose key matches, ignoring case as Steam does; null when none.
    const VdfNode *child(QStringView childKey) const;
    // Follows a chain of keys ("AppState", "installdir"); null when any link is missing.
    const VdfNode *find(std::initializer_list<QStringView> path) const;
};

// Parses a KeyValues text (UTF-8, with or without BOM). The result is a block
// node with an empty key holding the top-level entries. On damaged input
// (unterminated string or block, stray brace, nesting deeper than kVdfMaxDepth,
// more than kVdfMaxBytes) fails, saying why.
core::Result<VdfNode> parseVdf(const QByteArray &text);

// Reads and parses a KeyValues file, reading no more than kVdfMaxBytes. Only a
// regular file (or a link to one) is read: a FIFO or device is refused at once.
core::Result<VdfNode> readVdfFile(const QString &path);

// Existing Steam installation folders, most likely first, each listed once
// even when several of the usual places are links to the same folder.
QStringList steamRoots();

// The library folders a Steam installation knows of, from its libraryfolders.vdf:
// the installation itself first, then the others in file order. Paths use "/",
// without a trailing one. A missing or damaged file gives just the installation.
QStringList steamLibraryFolders(const QString &steamRoot);

// Folders holding the game (by Steam app id) in the libraries of the given
// installations, most likely first: those named by the app's manifest, libraries
// that list the app first, then, for Team Fortress 2, its usual folder name
// where no manifest names it. Only existing folders, each once, ending in "/".
QStringList gameFolderCandidates(const QStringList &steamRoots, const QString &appId = QStringLiteral("440"));
// The same for the installations steamRoots() finds.
QStringList gameFolderCandidates();

// Where a folder picker looking for the game should open: the first library's
// "steamapps/common" folder that exists, or empty.
QString steamLibraryForPicker();

} // namespace platform
