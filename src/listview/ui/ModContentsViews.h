#pragma once

#include "catalogue/BackgroundIndex.h"
#include "catalogue/GameFolders.h"
#include "catalogue/KestrelMod.h"

#include <QDialog>
#include <QIcon>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace preview {
class PreviewPane;
}

// What the list shows of the content index: the conflict marks of its rows,
// the details panel's conflicts and order buttons, the dialogs listing a
// mod's conflicting files and all its files.

namespace listview {

// The mark of a row: none, wins all, loses some, loses all.
QIcon conflictIcon(catalogue::ConflictState state);
// The mark's tip: the state and its counts ("Loses 12 of its 40 files...").
QString conflictTip(const catalogue::ModConflicts &entry);
// "ahud (31 files), bhud (1 file)".
QString overlapList(const QList<catalogue::ModOverlap> &overlaps);

// The part of the details panel about a mod's contents: what it overrides and
// what overrides it, and buttons for its files, its conflicts and its place
// in the load order.
class ModContentsBox : public QWidget {
    Q_OBJECT
public:
    explicit ModContentsBox(QWidget *parent = nullptr);

    // Shows what index knows of mod, one of loaded mods the game loads;
    // hidden again by clear().
    void showMod(const catalogue::KestrelMod &mod, const catalogue::BackgroundIndex &index, int loaded);
    void clear();
    QString text() const;

    QPushButton *filesButton() const { return m_files; }
    QPushButton *conflictsButton() const { return m_conflicts; }
    QPushButton *earlierButton() const { return m_earlier; }
    QPushButton *laterButton() const { return m_later; }

signals:
    void filesClicked();
    void conflictsClicked();
    void loadEarlierClicked();
    void loadLaterClicked();

private:
    QLabel *m_text;
    QPushButton *m_files;
    QPushButton *m_conflicts;
    QPushButton *m_earlier;
    QPushButton *m_later;
};

// A dialog listing the files one mod shares with other enabled mods, with the
// mod the game takes each from, filterable by text. A selected file shows the
// version the game takes beside one it hides: this mod's where it loses, else
// the next mod's in the load order.
class ConflictFilesDialog : public QDialog {
    Q_OBJECT
public:
    ConflictFilesDialog(const catalogue::KestrelMod &mod, const catalogue::ConflictReport &report,
                        QWidget *parent = nullptr);
    // Where the mods lie, for the previews (the custom folder: the report
    // holds only mods the game mounts).
    void setGameFolders(const catalogue::GameFolders &folders);
    // Lists mod's conflicting files in report again (after a change or a new
    // read of the index); the filter and the selected file stay.
    void showMod(const catalogue::KestrelMod &mod, const catalogue::ConflictReport &report);
    // The name of the mod shown.
    QString modName() const { return m_modName; }
    QTreeWidget *table() const { return m_table; }
    QLineEdit *filterEdit() const { return m_filter; }
    // The version the game takes and the one it hides.
    preview::PreviewPane *takenPreview() const { return m_taken; }
    preview::PreviewPane *hiddenPreview() const { return m_hidden; }
    // How many rows the filter leaves shown.
    int shownRows() const;

private:
    void applyFilter(const QString &text);
    void showSelected();
    QLabel *m_summary;
    QTreeWidget *m_table;
    QLineEdit *m_filter;
    preview::PreviewPane *m_taken;
    preview::PreviewPane *m_hidden;
    QString m_modName;
    QList<catalogue::ConflictingFile> m_files; // the rows', by the index each row holds
    catalogue::GameFolders m_folders;
};

// A dialog with a mod's files as a tree of folders, collapsed, each folder
// with the number of files below it, and a preview of the selected file.
class ModFilesDialog : public QDialog {
    Q_OBJECT
public:
    ModFilesDialog(const catalogue::KestrelMod &mod, const catalogue::ModContents *contents, QWidget *parent = nullptr);
    // Where the mod lies (its custom or disabled folder), for the preview.
    void setGameFolders(const catalogue::GameFolders &folders);
    // Shows mod's files again (after a change or a new read of the index); a
    // file still there stays selected.
    void showMod(const catalogue::KestrelMod &mod, const catalogue::ModContents *contents);
    // The name of the mod shown.
    QString modName() const { return m_modName; }
    QTreeWidget *tree() const { return m_tree; }
    preview::PreviewPane *preview() const { return m_preview; }
    // The item of a file by its path in the mod; nullptr when not listed.
    QTreeWidgetItem *fileItem(const QString &path) const;

private:
    void showSelected();
    QLabel *m_summary;
    QTreeWidget *m_tree;
    preview::PreviewPane *m_preview;
    QString m_modName;
    catalogue::KestrelMod m_mod;
    catalogue::GameFolders m_folders;
};

} // namespace listview
