/*
 * Edits one mod's info on a page with a title label, five field edits, four author blocks, a grid
 * of patch strings, a thumbnail and Apply, Close and Import buttons. ShowModEditor loads a mod's
 * data with loadModEditorData and fills the widgets through setEditorData; ApplyClick collects
 * them again with editorData and hands them to applyModEditorData for the same mod. The mod is
 * held in m_editedMod, so Apply and Import act on the mod shown last and do nothing before a mod
 * has been shown. Right-clicks and double-clicks on the thumbnail are passed on as signals.
 */
#include "tools/ui/ModEditorPage.h"

#include "catalogue/ModScan.h"
#include "core/HandlerGuard.h"
#include "listview/ui/ModDetailsPanel.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tools {

namespace {

// Side in pixels of the square picture: the label's fixed size, the size asked of a category icon
// and the size pictures are scaled to.
constexpr int kImageSize = 200;

QLineEdit *makeEdit(const QString &objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

} // namespace

ModEditorPage::ModEditorPage(const catalogue::GameFolders &folders, core::Prompter &prompter, ToolsHost &host,
                             QWidget *parent)
    : QWidget(parent), m_folders(folders), m_prompter(prompter), m_host(host)
{
    setObjectName(QStringLiteral("ModEditorPage"));

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("ModTitleLabel"));
    QFont big = m_titleLabel->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    m_titleLabel->setFont(big);

    m_title = makeEdit(QStringLiteral("TitleEdit"), this);
    m_desc = makeEdit(QStringLiteral("DescEdit"), this);
    m_version = makeEdit(QStringLiteral("VerEdit"), this);
    m_link = makeEdit(QStringLiteral("LinkEdit"), this);
    m_category = makeEdit(QStringLiteral("CatEdit"), this);

    auto *fields = new QGridLayout;
    // Each caption is paired with its edit; array order gives grid rows 0 to 4.
    const std::pair<const char *, QLineEdit *> fieldRows[] = {{"Title", m_title},
                                                              {"Description", m_desc},
                                                              {"Version", m_version},
                                                              {"Link", m_link},
                                                              {"Category", m_category}};
    int row = 0;
    for (const auto &[caption, edit] : fieldRows) {
        fields->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        fields->addWidget(edit, row, 1);
        ++row;
    }

    // Author blocks: block 1 always shown, 2-4 behind their check boxes.
    auto *authors = new QGridLayout;
    // Indexed by block, with no caption for block 1, which has no check box.
    const char *checkCaptions[] = {nullptr, "2nd author", "3rd author", "4th author"};
    row = 0;
    for (int i = 0; i < 4; ++i) {
        // m_blocks[0] to m_blocks[3] hold blocks 1 to 4; a block's number is its index plus one.
        Block &b = m_blocks[static_cast<size_t>(i)];
        const QString n = QString::number(i + 1);
        if (i > 0) {
            b.check = new QCheckBox(QString::fromLatin1(checkCaptions[i]), this);
            b.check->setObjectName(QStringLiteral("EnabAuth%1CheckBox").arg(n));
            authors->addWidget(b.check, row++, 0, 1, 2);
            // clicked is emitted only for user clicks, not for setChecked, so setEditorData
            // updates the visibility itself.
            connect(b.check, &QCheckBox::clicked, this, [this, i] { EnabAuthCheckBoxClick(i + 1); });
        }
        b.author = makeEdit(QStringLiteral("AuthEdit") + n, this);
        b.role = makeEdit(QStringLiteral("RoleEdit") + n, this);
        b.profile = makeEdit(QStringLiteral("ProfEdit") + n, this);
        const std::pair<const char *, QLineEdit *> lines[] = {
            {"Author", b.author}, {"Role", b.role}, {"Profile link", b.profile}};
        for (const auto &[caption, edit] : lines) {
            auto *label = new QLabel(QString::fromLatin1(caption), this);
            b.labels.append(label);
            authors->addWidget(label, row, 0);
            authors->addWidget(edit, row, 1);
            ++row;
        }
    }
    // The check boxes start unchecked, so blocks 2 to 4 start hidden and disabled.
    for (int i = 2; i <= 4; ++i)
        EnabAuthCheckBoxClick(i);

    m_grid = new QTableWidget(ModEditorData::kPatchRows, 2, this);
    m_grid->setObjectName(QStringLiteral("PatchStringGrid"));
    m_grid->horizontalHeader()->setDefaultSectionSize(195);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setVisible(false);
    // Any trigger starts editing a cell.
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("EditIMG"));
    m_image->setFixedSize(kImageSize, kImageSize);
    m_image->setAlignment(Qt::AlignCenter);
    // Lets eventFilter see the label's context-menu and double-click events.
    m_image->installEventFilter(this);

    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName(QStringLiteral("Apply"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("EditCloseBud"));
    m_importThumb = new QPushButton(QStringLiteral("Import Thumbnail"), this);
    m_importThumb->setObjectName(QStringLiteral("ImportThumbBut"));
    // Clicks run through the application's error display, as every handler does.
    const auto guarded = [this](void (ModEditorPage::*handler)()) {
        return [this, handler] { core::runGuarded(m_prompter, [this, handler] { (this->*handler)(); }); };
    };
    connect(m_apply, &QPushButton::clicked, this, guarded(&ModEditorPage::ApplyClick));
    connect(m_close, &QPushButton::clicked, this, guarded(&ModEditorPage::EditCloseBudClick));
    connect(m_importThumb, &QPushButton::clicked, this, guarded(&ModEditorPage::ImportThumbButClick));

    auto *left = new QVBoxLayout;
    left->addWidget(m_titleLabel);
    left->addLayout(fields);
    left->addLayout(authors);
    left->addStretch(1);

    auto *right = new QVBoxLayout;
    right->addWidget(m_image, 0, Qt::AlignHCenter);
    right->addWidget(m_importThumb);
    right->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_close);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    TagEditPageEnter();
}

void ModEditorPage::TagEditPageEnter()
{
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Value")});
}

void ModEditorPage::EnabAuthCheckBoxClick(int block)
{
    // Only blocks 2 to 4 have check boxes; any other number is ignored, so b.check is never null
    // below.
    if (block < 2 || block > 4)
        return;
    Block &b = m_blocks[static_cast<size_t>(block - 1)];
    const bool on = b.check->isChecked();
    for (QLineEdit *edit : {b.author, b.role, b.profile}) {
        edit->setVisible(on);
        edit->setEnabled(on);
    }
    // Labels are only hidden; the edits are also disabled.
    for (QLabel *label : b.labels)
        label->setVisible(on);
}

void ModEditorPage::ShowModEditor(const catalogue::KestrelModPtr &mod)
{
    if (!mod)
        return;
    m_editedMod = mod;
    // A mod named "hud.vpk" gives the caption "hud.vpk - Editor".
    m_caption = mod->Name + QStringLiteral(" - Editor");
    m_host.showEditorPage(m_caption);
    // The large label shows the record's Title, not the Title edit, and is not updated by Apply.
    m_titleLabel->setText(mod->Title);
    setEditorData(loadModEditorData(*mod, m_folders.FInfoPath));
    showThumbnail(*mod);
}

ModEditorData ModEditorPage::editorData() const
{
    ModEditorData data;
    data.Title = m_title->text();
    data.Description = m_desc->text();
    data.Version = m_version->text();
    data.Link = m_link->text();
    data.Category = m_category->text();
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        const Block &b = m_blocks[i];
        auto &out = data.authors[i];
        // Block 1 always counts as used; the others follow their check boxes. Texts of hidden
        // blocks are still read.
        out.used = i == 0 || b.check->isChecked();
        out.author = b.author->text();
        out.role = b.role->text();
        out.profile = b.profile->text();
    }
    // Every grid row is read, with empty cells as empty strings, so rows always has rowCount
    // entries, blank ones included.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        const QTableWidgetItem *key = m_grid->item(r, 0);
        const QTableWidgetItem *value = m_grid->item(r, 1);
        data.rows.append({key ? key->text() : QString(), value ? value->text() : QString()});
    }
    return data;
}

void ModEditorPage::setEditorData(const ModEditorData &data)
{
    m_title->setText(data.Title);
    m_desc->setText(data.Description);
    m_version->setText(data.Version);
    m_link->setText(data.Link);
    m_category->setText(data.Category);
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        Block &b = m_blocks[i];
        const auto &in = data.authors[i];
        // Unused blocks get empty edits, so text from a previously shown mod does not stay in
        // hidden fields.
        const bool used = i == 0 || in.used;
        b.author->setText(used ? in.author : QString());
        b.role->setText(used ? in.role : QString());
        b.profile->setText(used ? in.profile : QString());
        if (b.check) {
            b.check->setChecked(in.used);
            EnabAuthCheckBoxClick(static_cast<int>(i) + 1);
        }
    }
    // clearContents removes the items but keeps the rows and header labels; rows past kPatchRows
    // in data are not shown.
    m_grid->clearContents();
    for (qsizetype r = 0; r < data.rows.size() && r < ModEditorData::kPatchRows; ++r) {
        m_grid->setItem(static_cast<int>(r), 0, new QTableWidgetItem(data.rows[r].key));
        m_grid->setItem(static_cast<int>(r), 1, new QTableWidgetItem(data.rows[r].value));
    }
}

void ModEditorPage::ApplyClick()
{
    // A local copy of the shared pointer keeps the mod alive for the whole apply.
    const catalogue::KestrelModPtr mod = m_editedMod;
    if (!mod)
        return;
    applyModEditorData(editorData(), *mod, m_folders.FInfoPath);
}

void ModEditorPage::EditCloseBudClick()
{
    // Only switches pages; edits not applied stay in the widgets, and m_editedMod stays set.
    m_host.showModList();
}

void ModEditorPage::ImportThumbButClick()
{
    const catalogue::KestrelModPtr mod = m_editedMod;
    if (!mod)
        return;
    const QString image = m_prompter.openFile(QStringLiteral("Import Thumbnail"),
                                              QStringLiteral("Image (*.png *.jpg *.bmp *.PNG *.JPG *.BMP)"));
    // An empty name means the dialog was cancelled.
    if (image.isEmpty())
        return;
    // A non-empty result is shown as a notice once the picture has been redrawn from the mod's
    // record.
    const QString kept = ImportThumbnail(*mod, image, m_folders.FInfoPath);
    showThumbnail(*mod);
    if (!kept.isEmpty())
        m_prompter.notice(kept);
}

void ModEditorPage::showThumbnail(const catalogue::KestrelMod &mod)
{
    // m_shown records what is displayed: the thumbnail's path, or "icon:" followed by the category
    // index.
    QPixmap picture;
    if (!mod.ThumbExt.isEmpty()) {
        const QString path = m_folders.FInfoPath + mod.Name + mod.ThumbExt;
        // A failed load leaves the picture null, so a thumbnail extension whose file is missing or
        // unreadable falls back to the category icon.
        if (picture.load(path))
            m_shown = path;
    }
    if (picture.isNull()) {
        const int icon = catalogue::categoryIndex(mod.Category);
        // The Cobalt icon set is used only when the active style is named "Cobalt".
        picture = listview::categoryIcon(icon, m_host.activeStyleName() == u"Cobalt", kImageSize);
        m_shown = QStringLiteral("icon:") + QString::number(icon);
    }
    // Fits 200 by 200 keeping the aspect ratio: a 400 by 100 image becomes 200 by 50.
    m_image->setPixmap(picture.scaled(kImageSize, kImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool ModEditorPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image) {
        if (event->type() == QEvent::ContextMenu) {
            emit pictureContextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
            // Returning true stops the label from handling the event itself.
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            emit pictureDoubleClicked();
            return true;
        }
    }
    // Other events, and all events of other objects, take the default path.
    return QWidget::eventFilter(watched, event);
}

} // namespace tools
