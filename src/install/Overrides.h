#pragma once

#include <QString>
#include <QStringList>

// Merging an override add-on into its main mod inside a staging folder.

namespace install {

// One running merge. found is the flag PlaceOverrideFile reports through:
// cleared before each override file is placed, set when a file of the same
// name turns up in the main folder.
struct OverrideMerge {
    bool found = false;
    // Why files could not be placed; each stays where it was below source.
    QStringList failures;

    // Every file below source (however deep) is matched by name against the
    // whole main folder: the first file of that name met replaces it; a file
    // whose name the main folder lacks moves to the main folder's top level.
    // Paths end without a separator; an empty source does nothing.
    void MergeOverrideFolder(const QString &source, const QString &target);

    // Looks for a file named like file anywhere below folder; the first one
    // met is replaced by file in one step, and found is set for every match.
    void PlaceOverrideFile(const QString &file, const QString &folder);
};

} // namespace install
