#pragma once

#include "catalogue/GameFolders.h"
#include "catalogue/KestrelMod.h"
#include "tools/Packer.h"

#include <QString>

namespace tools {

// Title re-labelling: when text is longer than word and ends with it
// (case-sensitive), the word and the one character before it are dropped.
// Any other text, also one shorter than or equal to the word, is returned
// unchanged.
QString RemoveTrailingWord(const QString &text, const QString &word);

// The text before its last ".", or the whole text when it has none.
QString removeExtensionOf(const QString &text);

// Converts one mod lying in the custom folder (inCustom) or the disabled
// folder: a folder x is packed into x.vpk beside it, a package x.vpk unpacked
// into the folder x beside it. The mod-info file and thumbnail in the info
// folder are copied under the new form's name and the copied titles
// re-labelled " VPK" / " Folder". The source, its info file and thumbnail stay.
// The record is only read. Errors of Kestrel's own packer are thrown before
// any info file is copied. A split package ("x_dir.vpk" and its numbered
// files) unpacks into the folder "x_dir"; numbered files without their
// directory file, and a folder whose package would overwrite files of a split
// package ("x_dir" while "x_dir.vpk" or "x_000.vpk" is there), are refused
// with a KestrelError before anything changes.
void ConvertMod(const catalogue::GameFolders &folders, ModPacker &packer, const catalogue::KestrelMod &mod,
                bool inCustom);

// The path a conversion of this mod produces (x.vpk for a folder x, x for x.vpk).
QString conversionTarget(const catalogue::GameFolders &folders, const catalogue::KestrelMod &mod, bool inCustom);

} // namespace tools
