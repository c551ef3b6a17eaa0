/*
 * Lists the saved mod sets and runs the six set commands on the selected set, while the catalogue
 * functions handle the set files and mod switching. Every button and the double-click run through
 * core::runGuarded with the dialog's Prompter, which also asks for names, files and confirmations.
 * When a command changes the sets, refresh rereads the list and selectSet highlights the affected
 * set by the name catalogue::modSetName gives it. The rescan callback given at construction runs
 * only after a switch has enabled or disabled mods.
 */
#include "app/ui/ModSetsDialog.h"

#include "app/ui/MainListPage.h"
#include "catalogue/ModSets.h"
#include "core/HandlerGuard.h"
#include "core/Prompter.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

const QString kCaption = QStringLiteral("Mod sets");
const QString kFilter = QStringLiteral("Mod sets (*.txt);;All files (*)");

// A set file's problems and the set's missing mods, after a first line.
QString withDetails(QString text, const QStringList &problems, const QStringList &missing)
{
    // Each block is added only when it has lines, so a set with no problems and no missing mods
    // gives back the first line alone. For example, text "Done" with problems {"bad line"} and
    // nothing missing gives "Done\n\nbad line".
    if (!problems.isEmpty())
        text += QStringLiteral("\n\n") + problems.join(u'\n');
    if (!missing.isEmpty())
        text += QStringLiteral("\n\nNot found (kept in the set):\n") + missing.join(u'\n');
    return text;
}

} // namespace

ModSetsDialog::ModSetsDialog(catalogue::AppState &state, core::Prompter &prompter, std::function<void()> rescan,
                             QWidget *parent)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_rescan(std::move(rescan))
{
    setObjectName(QStringLiteral("ModSetsDialog"));
    setWindowTitle(kCaption);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("SetList"));

    auto *buttons = new QVBoxLayout;
    // One row per button holds its object name, its caption and the member to call, so the loop
    // below makes and wires all six the same way.
    const struct {
        const char *name;
        const char *caption;
        void (ModSetsDialog::*handler)();
    } cmds[] = {
        {"SaveSetBut", "Save current…", &ModSetsDialog::saveCurrent},
        {"SwitchSetBut", "Switch", &ModSetsDialog::switchToSelected},
        {"RenameSetBut", "Rename…", &ModSetsDialog::renameSelected},
        {"DeleteSetBut", "Delete", &ModSetsDialog::deleteSelected},
        {"ExportSetBut", "Export…", &ModSetsDialog::exportSelected},
        {"ImportSetBut", "Import…", &ModSetsDialog::importSet},
    };
    for (const auto &c : cmds) {
        auto *b = new QPushButton(QString::fromUtf8(c.caption), this);
        b->setObjectName(QString::fromLatin1(c.name));
        // The member pointer is copied into the lambda, and the call runs inside core::runGuarded
        // with the dialog's Prompter.
        connect(b, &QPushButton::clicked, this,
                [this, h = c.handler] { core::runGuarded(m_prompter, [this, h] { (this->*h)(); }); });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseSetsBut"));
    // Close only accepts the dialog and runs no set command.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    // Double-clicking a set does what Switch does, through the same guard.
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this] { core::runGuarded(m_prompter, [this] { switchToSelected(); }); });

    auto *layout = new QHBoxLayout(this);
    // The list takes all spare width (stretch 1), and the button column keeps its own width.
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
}

ModSetsDialog *ModSetsDialog::showFor(MainListPage &page, catalogue::AppState &state, core::Prompter &prompter)
{
    // Only a direct child of the page counts, so each page reuses its one dialog across calls
    // instead of building another.
    auto *dialog = page.findChild<ModSetsDialog *>(QString(), Qt::FindDirectChildrenOnly);
    // The page is the parent, so the page outlives the dialog and the rescan lambda's reference to
    // it stays valid.
    if (!dialog)
        dialog = new ModSetsDialog(
            state, prompter, [&page] { page.ScanModFolders(true); }, &page);
    // The list is reread before showing because sets may have changed while the dialog was closed;
    // open() shows it window-modal and returns at once.
    dialog->refresh();
    dialog->open();
    return dialog;
}

void ModSetsDialog::refresh()
{
    // The selection is remembered before clear() drops every item, then restored by name
    // afterwards if that set is still listed.
    const QString selected = selectedSet();
    m_list->clear();
    m_list->addItems(catalogue::listModSets(m_state));
    selectSet(selected);
}

QString ModSetsDialog::selectedSet() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // A current item that is not selected counts as no selection, so commands on an unselected
    // list do nothing.
    return item && item->isSelected() ? item->text() : QString();
}

void ModSetsDialog::selectSet(const QString &name)
{
    // Qt::MatchFixedString matches the whole text without regard to case. An empty name or no
    // match leaves the current item as it is.
    const QList<QListWidgetItem *> found = m_list->findItems(name, Qt::MatchFixedString);
    if (!name.isEmpty() && !found.isEmpty())
        m_list->setCurrentItem(found.first());
}

void ModSetsDialog::saveCurrent()
{
    // The selected set's name, or an empty string when nothing is selected, is handed to askText
    // as its starting text.
    QString name = selectedSet();
    if (!m_prompter.askText(kCaption, QStringLiteral("Save the mods enabled now as the set:"), name))
        return;
    // The list is reread and the saved set selected only when saveModSet reports success.
    if (catalogue::saveModSet(m_state, name, catalogue::enabledModNames(m_state), m_prompter)) {
        refresh();
        selectSet(catalogue::modSetName(name));
    }
}

void ModSetsDialog::switchToSelected()
{
    const QString name = selectedSet();
    if (name.isEmpty())
        return;
    const catalogue::ModSetFile set = catalogue::loadModSet(m_state, name);
    const catalogue::ModSetSwitch result = catalogue::switchToModSet(m_state, set.mods);
    // Rescanning happens only when the switch enabled or disabled at least one mod. For example, 0
    // enabled and 0 disabled skips the rescan, but the summary notice still shows.
    if (result.enabled + result.disabled > 0)
        m_rescan();
    // The set file's problems follow the summary; a switch lists no missing mods.
    m_prompter.notice(withDetails(result.summary(), set.problems, {}));
}

void ModSetsDialog::renameSelected()
{
    const QString from = selectedSet();
    if (from.isEmpty())
        return;
    QString to = from;
    // Cancelling, or keeping the same name, returns before anything is renamed.
    if (!m_prompter.askText(kCaption, QStringLiteral("New name of the set \"%1\":").arg(from), to) || to == from)
        return;
    catalogue::renameModSet(m_state, from, to);
    refresh();
    selectSet(catalogue::modSetName(to));
}

void ModSetsDialog::deleteSelected()
{
    const QString name = selectedSet();
    // Nothing is deleted without a selected set and a yes to the confirmation. After deletion the
    // refresh finds no set to reselect.
    if (name.isEmpty() ||
        !m_prompter.confirm(QStringLiteral("Are you sure?"),
                            QStringLiteral("Delete the mod set \"%1\"? Its mods stay as they are.").arg(name)))
        return;
    catalogue::deleteModSet(m_state, name);
    refresh();
}

void ModSetsDialog::exportSelected()
{
    const QString name = selectedSet();
    if (name.isEmpty())
        return;
    const QString path = m_prompter.saveFile(QStringLiteral("Export the mod set \"%1\"").arg(name), kFilter);
    // An empty path means the file dialog was cancelled.
    if (!path.isEmpty())
        catalogue::exportModSet(m_state, name, path);
}

void ModSetsDialog::importSet()
{
    const QString path = m_prompter.openFile(QStringLiteral("Import a mod set"), kFilter);
    if (path.isEmpty())
        return;
    // The file name without its last suffix is offered as the set name, so "/sets/pvp.v2.txt"
    // gives "pvp.v2".
    QString name = QFileInfo(path).completeBaseName();
    if (!m_prompter.askText(kCaption, QStringLiteral("Save the imported set as:"), name))
        return;
    bool saved = false;
    const catalogue::ModSetFile set = catalogue::importModSet(m_state, path, name, m_prompter, &saved);
    // Nothing more happens when importModSet did not save the set.
    if (!saved)
        return;
    refresh();
    selectSet(catalogue::modSetName(name));
    // Missing mods are looked up only when FCustomPath is set; otherwise the list stays empty.
    const QStringList missing =
        m_state.FCustomPath.isEmpty() ? QStringList() : catalogue::missingMods(m_state, set.mods);
    // A notice appears only when there is something to report: problems in the file or mods not
    // found.
    if (!set.problems.isEmpty() || !missing.isEmpty())
        m_prompter.notice(withDetails(
            QStringLiteral("The set \"%1\" holds %2 mods.").arg(catalogue::modSetName(name)).arg(set.mods.size()),
            set.problems, missing));
}

} // namespace app
