#pragma once

#include "catalogue/AppState.h"

#include <QDialog>
#include <QString>

#include <functional>

class QListWidget;
namespace core {
class Prompter;
}

namespace app {

class MainListPage;

// The "Mod sets" dialog: the saved sets, and saving the mods enabled now as
// a set, switching to one, renaming, deleting, exporting and importing. Names
// and files are asked through the Prompter; the work is the catalogue's.
class ModSetsDialog : public QDialog {
    Q_OBJECT
public:
    // rescan runs after a switch moved mods, so the main list shows them.
    ModSetsDialog(catalogue::AppState &state, core::Prompter &prompter, std::function<void()> rescan,
                  QWidget *parent = nullptr);

    // Opens the page's dialog (made on first use), its list read afresh.
    static ModSetsDialog *showFor(MainListPage &page, catalogue::AppState &state, core::Prompter &prompter);

    void refresh();
    // The set shown selected, or empty.
    QString selectedSet() const;
    void selectSet(const QString &name);

    void saveCurrent();
    void switchToSelected();
    void renameSelected();
    void deleteSelected();
    void exportSelected();
    void importSet();

private:
    catalogue::AppState &m_state;
    core::Prompter &m_prompter;
    std::function<void()> m_rescan;
    QListWidget *m_list = nullptr;
};

} // namespace app
