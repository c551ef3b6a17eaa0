#pragma once

#include "catalogue/GameFolders.h"
#include "catalogue/KestrelMod.h"
#include "core/Prompter.h"
#include "tools/ModEditor.h"
#include "tools/ToolsHost.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tools {

// The mod editor page (TagEditPage): title, description, version, link,
// category, four author blocks (2-4 switched by check boxes), the 255-row
// "Variable"/"Value" grid of the mod's localisation pairs and its thumbnail.
// Apply writes the mod-info file and the patch file of the record the page
// was opened with (editedMod), which outlives rescans.
class ModEditorPage : public QWidget {
    Q_OBJECT
public:
    ModEditorPage(const catalogue::GameFolders &folders, core::Prompter &prompter, ToolsHost &host,
                  QWidget *parent = nullptr);

    // Fills the page from the record and its patch file, shows the page's tab
    // with the caption Name + " - Editor" and makes it active.
    void ShowModEditor(const catalogue::KestrelModPtr &mod);

    // Writes the grid's header cells "Variable" and "Value".
    void TagEditPageEnter();
    // Show or hide author block 2, 3 or 4 as its check box says.
    void EnabAuthCheckBoxClick(int block);
    void ApplyClick();
    void EditCloseBudClick();
    void ImportThumbButClick();

    // What the controls hold now, and filling them (as ShowModEditor does).
    ModEditorData editorData() const;
    void setEditorData(const ModEditorData &data);

    // Which picture EditIMG shows: a thumbnail path, or "icon:<index>".
    QString shownPicture() const { return m_shown; }
    QString tabCaption() const { return m_caption; }
    // The record the page was last opened with.
    catalogue::KestrelModPtr editedMod() const { return m_editedMod; }

signals:
    // Right click on the image (the thumbnail context menu) and double click
    // on it (open the thumbnail file), handled by the window as for ModIMG.
    void pictureContextMenu(const QPoint &globalPos);
    void pictureDoubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showThumbnail(const catalogue::KestrelMod &mod);

    const catalogue::GameFolders &m_folders;
    core::Prompter &m_prompter;
    ToolsHost &m_host;
    catalogue::KestrelModPtr m_editedMod;

    QLabel *m_titleLabel;
    QLineEdit *m_title;
    QLineEdit *m_desc;
    QLineEdit *m_version;
    QLineEdit *m_link;
    QLineEdit *m_category;
    struct Block {
        QCheckBox *check = nullptr; // none for block 1
        QLineEdit *author = nullptr;
        QLineEdit *role = nullptr;
        QLineEdit *profile = nullptr;
        QList<QLabel *> labels;
    };
    std::array<Block, 4> m_blocks;
    QTableWidget *m_grid;
    QLabel *m_image;
    QPushButton *m_apply;
    QPushButton *m_close;
    QPushButton *m_importThumb;
    QString m_shown;
    QString m_caption;
};

} // namespace tools
