#pragma once

#include "catalogue/SplitPackage.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace catalogue {

// The record of one change made of several moves (a rename with its info
// file, a split package moved between folders, names lower-cased inside a
// mod), written beside the mods before each move is made. A change that
// ends, whole or put back, removes its record; a record found at the next
// start belongs to a change a kill or crash cut short, and
// undoInterruptedChanges puts every move it made back.
class MoveJournal {
public:
    // folder (ending in "/") is where the record lies: a folder the next start
    // looks in (the custom, disabled or info folder).
    explicit MoveJournal(const QString &folder);
    // Removes the record: the change is over.
    ~MoveJournal();
    MoveJournal(const MoveJournal &) = delete;
    MoveJournal &operator=(const MoveJournal &) = delete;

    // Adds moves about to be made. Returns why the record cannot be written,
    // or an empty text; on an error the caller must not make the moves.
    [[nodiscard]] QString record(const QList<FileMove> &moves);
    // Ends the change here: what follows (removing what was moved aside) is
    // no longer put back at the next start.
    void finish();
    // Leaves the record for the next start: moves could not be put back here.
    void keep();

private:
    QFile m_file;
};

// Puts back every change whose record lies in folder (ending in "/"), the
// last move first: a move whose target is there and whose source is not was
// made, and is undone. Returns what it put back, for the log.
QStringList undoInterruptedChanges(const QString &folder);

// True for the names of change records, which are never mods.
bool isMoveJournalName(const QString &name);

} // namespace catalogue
