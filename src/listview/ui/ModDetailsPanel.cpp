/*
 * Builds the "Mod Info" panel beside a mod list and fills it from one record. showMod writes the
 * file name and the four column texts into two overlapping labels, the record's descriptive fields
 * as rich text from modInfoHypertext, a Linux name warning with its fix button, and a picture: the
 * mod's thumbnail when one is found and loads, else the category icon from categoryIcon. clear
 * empties all of these, including the contents box, and m_shown records which picture is on screen
 * for shownPicture. An event filter on the panel and its labels turns double-clicks into one of
 * two signals, so the owner decides what to open.
 */
#include "listview/ui/ModDetailsPanel.h"

#include "core/FileOps.h"
#include "core/TextFile.h"

#include "catalogue/ModScan.h"
#include "listview/ui/ModContentsViews.h"
#include "listview/ui/ModListModel.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace listview {

// Appends one line per field, each ending in <BR>; an empty field adds nothing, so a record with
// no data gives an empty string, which showMod may replace with the add-info hint. Title, authors
// and roles are capped at 2000 characters and the description at 20000; the link and the version
// go in uncapped.
QString modInfoHypertext(const catalogue::KestrelMod &mod)
{
    // Values from mod-info files can be of any length: the panel shows a part.
    const auto cap = [](const QString &text) { return core::cappedForDisplay(text, 2000); };
    QString h;
    // The title shows only when it says more than the file name already on the panel's first line.
    if (!mod.Title.isEmpty() && mod.Title != mod.Name)
        h += QStringLiteral("Title: ") + cap(mod.Title) + QStringLiteral("<BR>");
    if (!mod.Description.isEmpty())
        h += QStringLiteral("Description: ") + core::cappedForDisplay(mod.Description, 20000) + QStringLiteral("<BR>");
    if (!mod.Link.isEmpty())
        h += QStringLiteral("<a href=\"") + mod.Link + QStringLiteral("\">") + mod.Link + QStringLiteral("</a><BR>");
    // Authors are listed only when the first name is non-empty. Author i is linked to Profiles[i]
    // and followed by Roles[i] only where those lists reach index i: three authors with one
    // profile and two roles give a link on the first only, and no role on the third.
    if (!mod.Authors.isEmpty() && !mod.Authors.first().isEmpty()) {
        h += QStringLiteral("Authors: <BR>");
        for (qsizetype i = 0; i < mod.Authors.size(); ++i) {
            const bool linked = i < mod.Profiles.size() && !mod.Profiles[i].isEmpty();
            if (linked)
                h += QStringLiteral("<a href=\"") + mod.Profiles[i] + QStringLiteral("\">");
            h += cap(mod.Authors[i]);
            if (linked)
                h += QStringLiteral("</a>");
            if (i < mod.Roles.size())
                h += QStringLiteral(" - ") + cap(mod.Roles[i]);
            h += QStringLiteral("<BR>");
        }
    }
    if (!mod.Version.isEmpty())
        h += QStringLiteral("Version: ") + mod.Version + QStringLiteral("<BR>");
    return h;
}

namespace {

// The thumbnail or category picture: 196 pixels square where the panel has
// the room, smaller (never below 64) in a short window, always the whole
// picture at its own proportions.
class PictureLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The full-size pixmap is kept so each rescale starts from the original; scaling an already
    // shrunk copy would blur the picture once the label grows again.
    void setPicture(const QPixmap &picture)
    {
        m_picture = picture;
        rescale();
    }
    void clearPicture()
    {
        m_picture = QPixmap();
        clear();
    }
    QSize sizeHint() const override { return {196, 196}; }
    QSize minimumSizeHint() const override { return {64, 64}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        rescale();
    }

private:
    void rescale()
    {
        if (m_picture.isNull())
            return;
        // The square's side is the smaller of width and height, and KeepAspectRatio fits the
        // picture inside it: a 400x200 thumbnail in a 196x150 label becomes 150x75.
        const int side = std::min(width(), height());
        setPixmap(m_picture.scaled(QSize(side, side), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    QPixmap m_picture;
};

} // namespace

// Indices outside 0..6 fall back to 0, so an unknown category still gets a picture; the icon is
// read from the chosen set's resource folder and rendered at size by size.
QPixmap categoryIcon(int index, bool cobalt, int size)
{
    if (index < 0 || index > 6)
        index = 0;
    const QString path = QStringLiteral(":/icons/categories/%1/%2.svg")
                             .arg(cobalt ? QStringLiteral("cobalt") : QStringLiteral("light"))
                             .arg(index);
    return QIcon(path).pixmap(size, size);
}

ModDetailsPanel::ModDetailsPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ModDetailsPanel"));
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    setFixedWidth(202);

    m_header = new QLabel(QStringLiteral("Mod Info"), this);
    m_header->setObjectName(QStringLiteral("UpPanel"));
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setAutoFillBackground(true);
    m_header->setMinimumHeight(22);

    auto *textArea = new QWidget(this);
    m_left = new QLabel(textArea);
    m_right = new QLabel(textArea);
    m_left->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_right->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Neither label wraps, so line n of the names always stands beside line n of the values;
    // wrapping would push values off their names.
    m_left->setWordWrap(false);
    m_right->setWordWrap(false);
    // The two labels overlap so the values stand right-aligned on the name lines.
    auto *stack = new QGridLayout(textArea);
    stack->setContentsMargins(4, 4, 4, 4);
    stack->addWidget(m_left, 0, 0);
    stack->addWidget(m_right, 0, 0);

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("DividePanel"));
    divider->setFixedHeight(3);
    divider->setAutoFillBackground(true);

    m_hyper = new QLabel(this);
    m_hyper->setObjectName(QStringLiteral("HyperText"));
    m_hyper->setAccessibleName(QStringLiteral("Mod description and links"));
    m_hyper->setTextFormat(Qt::RichText);
    m_hyper->setOpenExternalLinks(true);
    m_hyper->setWordWrap(true);
    m_hyper->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hyper->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_hyper->setContentsMargins(4, 4, 4, 4);
    // Long descriptions take only the room left above the picture, and
    // scroll there: a wrapped label asks its layout for all the height its
    // text needs, which would push the picture out of the panel.
    auto *hyperArea = new QScrollArea(this);
    hyperArea->setObjectName(QStringLiteral("HyperArea"));
    hyperArea->setWidget(m_hyper);
    hyperArea->setWidgetResizable(true);
    hyperArea->setFrameShape(QFrame::NoFrame);
    hyperArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ignored lets the layout give the scroll area less height than the label's hint; the stretch
    // of 1 it gets below hands it whatever height the other widgets leave.
    hyperArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    hyperArea->viewport()->setAutoFillBackground(false);
    m_hyper->setAutoFillBackground(false);

    m_linux = new QLabel(this);
    m_linux->setObjectName(QStringLiteral("LinuxNames"));
    m_linux->setWordWrap(true);
    m_linux->setContentsMargins(4, 4, 4, 4);
    m_linux->hide();
    m_fixNames = new QPushButton(QStringLiteral("Fix names for Linux"), this);
    m_fixNames->setObjectName(QStringLiteral("FixNamesBut"));
    m_fixNames->setAccessibleName(QStringLiteral("Fix names for Linux"));
    m_fixNames->hide();
    connect(m_fixNames, &QPushButton::clicked, this, &ModDetailsPanel::fixNamesClicked);

    m_contents = new ModContentsBox(this);
    // The panel's buttons are reached by Tab like every other button.
    for (QPushButton *b : m_contents->findChildren<QPushButton *>())
        b->setFocusPolicy(Qt::StrongFocus);
    m_fixNames->setFocusPolicy(Qt::StrongFocus);

    m_image = new PictureLabel(this);
    m_image->setAccessibleName(QStringLiteral("Mod picture"));
    // Inside the 2-pixel border on both sides of the 202-pixel panel; it
    // gives up height before the buttons above it do.
    m_image->setMinimumSize(64, 64);
    m_image->setMaximumSize(196, 196);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click point is mapped to screen coordinates before emitting, so a receiver can open a
    // menu at it as given.
    connect(m_image, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { emit pictureContextMenu(m_image->mapToGlobal(p)); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(textArea);
    layout->addWidget(divider);
    layout->addWidget(hyperArea, 1);
    layout->addWidget(m_linux);
    layout->addWidget(m_fixNames);
    layout->addWidget(m_contents);
    layout->addWidget(m_image, 0, Qt::AlignHCenter);

    // The filter sits on the panel, both text labels, the hypertext, the picture and the text
    // area, so a double-click on any of them reaches eventFilter; the Linux line, the fix button
    // and the contents box are not in the list.
    for (QObject *o :
         {static_cast<QObject *>(this), static_cast<QObject *>(m_left), static_cast<QObject *>(m_right),
          static_cast<QObject *>(m_hyper), static_cast<QObject *>(m_image), static_cast<QObject *>(textArea)})
        o->installEventFilter(this);
    m_image->setObjectName(QStringLiteral("ModIMG"));
}

void ModDetailsPanel::showMod(const catalogue::KestrelMod &mod, const QStringList &columnTexts,
                              const QString &infoFolder, bool staged, bool addInfoHint, bool cobaltIcons)
{
    // The name lines sit in m_left; the right text starts with an empty line so the first column
    // value stands beside "Format:", not beside the file name. The name is capped at 300
    // characters, the column texts not at all.
    m_left->setText(QStringLiteral("File: ") + core::cappedForDisplay(mod.Name, 300) +
                    QStringLiteral("\nFormat: \nSize: \nModified: \nCategory: \n"));
    QString right = QStringLiteral("\n");
    for (const QString &t : columnTexts)
        right += t + u'\n';
    m_right->setText(right);
    QString hyper = modInfoHypertext(mod);
    if (hyper.isEmpty() && addInfoHint)
        hyper = QStringLiteral("Doubleclick here to add info.");
    m_hyper->setText(hyper);
    // Only installed mods: a staged one is lower-cased as it installs.
    const QString problem = staged ? QString() : linuxProblemLine(mod);
    m_linux->setText(core::cappedForDisplay(problem, 2000));
    m_linux->setVisible(!problem.isEmpty());
    m_fixNames->setVisible(!problem.isEmpty());

    // Thumbnail: an installed mod's lies in the info folder under its ThumbExt;
    // a staged mod's lies beside it, found by trying the three extensions.
    const QString base = staged ? mod.SourceFolder + mod.Name : infoFolder + mod.SourceFolder + mod.Name;
    QStringList candidates;
    // A staged mod with no ThumbExt is searched for with .png, .jpg and .bmp in that order, each
    // matched ignoring case in SourceFolder, so "Mod.PNG" counts for ".png".
    if (staged && mod.ThumbExt.isEmpty()) {
        for (const char *ext : {".png", ".jpg", ".bmp"}) {
            const QString found = core::existingNameIgnoringCase(mod.SourceFolder, mod.Name + QLatin1String(ext));
            if (!found.isEmpty())
                candidates << mod.SourceFolder + found;
        }
    } else if (!mod.ThumbExt.isEmpty())
        candidates = {base + mod.ThumbExt};
    // Only the first candidate found on disk is tried: if it loads it is shown and its path kept
    // in m_shown; if it does not, the loop stops and the category icon is used even when a later
    // extension exists.
    for (const QString &file : candidates) {
        if (!QFileInfo::exists(file))
            continue;
        QPixmap pix(file);
        if (!pix.isNull()) {
            // m_image is declared a QLabel but the constructor always creates a PictureLabel,
            // which is what makes this cast valid.
            static_cast<PictureLabel *>(m_image)->setPicture(pix);
            m_shown = file;
            return;
        }
        break; // the first existing file is the thumbnail, readable or not
    }
    const int icon = catalogue::categoryIndex(mod.Category);
    static_cast<PictureLabel *>(m_image)->setPicture(categoryIcon(icon, cobaltIcons));
    // m_shown records the index as categoryIndex gave it, e.g. "icon:3", before categoryIcon's
    // range check.
    m_shown = QStringLiteral("icon:") + QString::number(icon);
}

// Dropping the held pixmap matters: without it a later resize would scale and show the previous
// mod's picture again.
void ModDetailsPanel::clear()
{
    m_left->clear();
    m_right->clear();
    m_hyper->clear();
    m_linux->clear();
    m_linux->hide();
    m_fixNames->hide();
    m_contents->clear();
    static_cast<PictureLabel *>(m_image)->clearPicture();
    m_shown.clear();
}

QList<QWidget *> ModDetailsPanel::focusChain() const
{
    return {m_hyper,
            m_fixNames,
            m_contents->filesButton(),
            m_contents->conflictsButton(),
            m_contents->earlierButton(),
            m_contents->laterButton()};
}

QString ModDetailsPanel::leftText() const
{
    return m_left->text();
}
QString ModDetailsPanel::rightText() const
{
    return m_right->text();
}
QString ModDetailsPanel::hyperText() const
{
    return m_hyper->text();
}
QString ModDetailsPanel::linuxProblemText() const
{
    return m_linux->text();
}
QString ModDetailsPanel::shownPicture() const
{
    return m_shown;
}

// Both the border and the header and divider backgrounds take color.name(), e.g. "#ff8800", with
// black header text.
void ModDetailsPanel::setAccentColor(const QColor &color)
{
    // By class, not by object name: the window names its panels FilePanel and
    // InstPanel. Style sheets write a namespace's "::" as "--".
    setStyleSheet(QStringLiteral("listview--ModDetailsPanel { border: 2px solid %1; } #UpPanel, #DividePanel { "
                                 "background: %1; color: black; }")
                      .arg(color.name()));
}

// Every double-click on a watched object is consumed, so the labels never handle it themselves: on
// the picture it means pictureDoubleClicked, anywhere else doubleClicked. Other events go on to
// QFrame's filter.
bool ModDetailsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_image)
            emit pictureDoubleClicked();
        else
            emit doubleClicked();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace listview
