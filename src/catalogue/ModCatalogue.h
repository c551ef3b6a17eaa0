#pragma once

#include "catalogue/AppState.h"

#include <QObject>
#include <QStringList>

namespace catalogue {

// The mods of the game folder as the last scan found them, and the one signal
// every view of them follows: each rescan after a change (a check box, a
// conversion, a set switch, an install, a delete, a rename) ends in changed(),
// and the list, the details panel and the open dialogs show the new state.
class ModCatalogue : public QObject {
    Q_OBJECT
public:
    explicit ModCatalogue(AppState &state, QObject *parent = nullptr);

    // Scans both mod folders into the state's FModList, then emits changed().
    // Returns what went wrong with info files, as ScanModFolders does.
    QStringList rescan();

signals:
    // FModList holds new records: views find their mods again by name.
    void changed();

private:
    AppState &m_state;
};

} // namespace catalogue
