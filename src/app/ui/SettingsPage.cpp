/*
 * Builds the settings page from three boxes stacked top to bottom: the game folder with its check
 * boxes and restore button, a row holding the theme and update panels, and the about panel. Edits
 * in the folder box and toggles of the lower-case box write straight into AppState. Deciding
 * whether a folder is accepted is left to the useFolder callback, which OpenFoldButClick and
 * SetPageExit both call. The theme panel and the update slot are left empty here, for
 * addThemeRadios and another part to fill later. Button handlers run through guarded, so
 * core::runGuarded sees them with the page's Prompter.
 */
#include "app/ui/SettingsPage.h"

#include "app/ui/MainListPage.h"
#include "app/ui/Themes.h"
#include "catalogue/AppState.h"
#include "core/HandlerGuard.h"
#include "core/Prompter.h"
#include "platform/SteamLibraries.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

namespace {

const QString kDonateUrl1 = QStringLiteral("https://ko-fi.com/kestrelmods");
const QString kDonateUrl2 = QStringLiteral("https://www.paypal.com/donate/?hosted_button_id=KESTREL");

} // namespace

SettingsPage::SettingsPage(catalogue::AppState &state, core::Prompter &prompter,
                           std::function<bool(const QString &)> useFolder, QWidget *parent)
    : QWidget(parent), m_state(state), m_prompter(prompter), m_useFolder(std::move(useFolder))
{
    setObjectName(QStringLiteral("SetPage"));
    build();
}

// Runs a button handler through core::runGuarded with the page's Prompter.
void SettingsPage::guarded(const std::function<void()> &handler)
{
    core::runGuarded(m_prompter, handler);
}

void SettingsPage::build()
{
    auto *layout = new QVBoxLayout(this);

    auto *folderBox = new QGroupBox(this);
    auto *fl = new QVBoxLayout(folderBox);
    fl->addWidget(new QLabel(QStringLiteral("\"Team Fortress 2\" directory:"), folderBox));
    auto *row = new QHBoxLayout;
    m_foldEdit = new QLineEdit(folderBox);
    m_foldEdit->setObjectName(QStringLiteral("FoldEdit"));
    // GameFolder follows every edit, not only a confirmed folder. SetPageExit decides later
    // whether the typed folder is actually used.
    connect(m_foldEdit, &QLineEdit::textChanged, this, [this](const QString &t) { m_state.GameFolder = t; });
    auto *open = makePageButton(QStringLiteral("OpenFoldBut"), QStringLiteral("Change folder"), folderBox);
    // The button only emits changeFolderRequested; the folder picking happens when
    // OpenFoldButClick is called with the root folders.
    connect(open, &QPushButton::clicked, this, &SettingsPage::changeFolderRequested);
    row->addWidget(m_foldEdit, 1);
    row->addWidget(open);
    fl->addLayout(row);
    m_refCheck = new QCheckBox(QStringLiteral("Auto Refresh"), folderBox);
    m_refCheck->setObjectName(QStringLiteral("RefCheckBox"));
    // Both boxes start checked, and nothing here writes their state into AppState; it is read
    // through refCheckBox and updCheckBox.
    m_refCheck->setChecked(true);
    m_updCheck = new QCheckBox(QStringLiteral("Check for update on the program start"), folderBox);
    m_updCheck->setObjectName(QStringLiteral("UpdCheckBox"));
    m_updCheck->setChecked(true);
    // Where the game needs lower-case names (Linux), installing makes them so.
    m_lowerCaseCheck =
        new QCheckBox(QStringLiteral("Make installed names lower case, so that the game loads them"), folderBox);
    m_lowerCaseCheck->setObjectName(QStringLiteral("LowerCaseCheckBox"));
    m_lowerCaseCheck->setChecked(m_state.FLowerCaseOnInstall);
    // The box is shown only when FCheckLinuxNames is set. Its state starts from
    // FLowerCaseOnInstall and is written back on every toggle.
    m_lowerCaseCheck->setVisible(m_state.FCheckLinuxNames);
    connect(m_lowerCaseCheck, &QCheckBox::toggled, this, [this](bool on) { m_state.FLowerCaseOnInstall = on; });
    fl->addWidget(m_refCheck);
    fl->addWidget(m_updCheck);
    fl->addWidget(m_lowerCaseCheck);
    auto *restore =
        makePageButton(QStringLiteral("RestoreLocBut"), QStringLiteral("Restore original tf_english.txt"), folderBox);
    // m_tools points at m_noTools until setCommands is called, so the button always has a target.
    connect(restore, &QPushButton::clicked, this, [this] { guarded([this] { m_tools->restoreLocalisation(); }); });
    fl->addWidget(restore, 0, Qt::AlignLeft);

    auto *middle = new QHBoxLayout;
    auto *themes = new QGroupBox(QStringLiteral("Themes:"), this);
    themes->setObjectName(QStringLiteral("Panel3"));
    // The theme panel gets no layout here; addThemeRadios gives it one along with the buttons.
    m_themePanel = themes;
    auto *update = new QGroupBox(QStringLiteral("Update:"), this);
    update->setObjectName(QStringLiteral("UpdatePanel"));
    m_updateSlot = update;
    // The update panel gets an empty layout so a widget can be added to it later through layout().
    new QVBoxLayout(update);
    middle->addWidget(themes, 1);
    // The stretch factors 1 and 2 give the themes box a third of the row and the update box two
    // thirds.
    middle->addWidget(update, 2);

    layout->addWidget(folderBox);
    // Only the middle row stretches vertically, so the folder and about boxes keep their preferred
    // heights.
    layout->addLayout(middle, 1);
    layout->addWidget(buildAbout());
}

QWidget *SettingsPage::buildAbout()
{
    auto *about = new QGroupBox(QStringLiteral("About:"), this);
    about->setObjectName(QStringLiteral("AboutPanel"));
    auto *al = new QHBoxLayout(about);
    auto *textCol = new QVBoxLayout;
    auto *product = new QLabel(QStringLiteral("Kestrel"), about);
    QFont big = product->font();
    // The product name is drawn at 26 points, bold.
    big.setPointSize(26);
    big.setBold(true);
    product->setFont(big);
    auto *credits = new QLabel(about);
    credits->setTextFormat(Qt::RichText);
    // With setOpenExternalLinks, clicking a link opens it in the desktop browser without any
    // handler here.
    credits->setOpenExternalLinks(true);
    credits->setWordWrap(true);
    credits->setText(
        QStringLiteral("A mod manager for Team Fortress 2, made with "
                       "<a href=\"https://www.qt.io\">Qt</a> and "
                       "<a href=\"https://www.libarchive.org\">libarchive</a>.<br>"
                       "Team Fortress 2 is a trademark of Valve Corporation; Kestrel is not affiliated with Valve."));
    textCol->addWidget(product);
    textCol->addWidget(credits);
    al->addLayout(textCol, 1);
    const struct {
        const char *name;
        const char *icon;
        // This is a reference to a namespace-level constant, which outlives the array; the click
        // lambda below copies the string.
        const QString &url;
    } donations[] = {{"DonateImage1", ":/icons/about/coffee.svg", kDonateUrl1},
                     {"DonateImage2", ":/icons/about/heart.svg", kDonateUrl2}};
    for (const auto &d : donations) {
        auto *img = new QToolButton(about);
        img->setObjectName(QString::fromLatin1(d.name));
        img->setIcon(QIcon(QString::fromLatin1(d.icon)));
        // Each donation image is a flat 64-pixel button that shows its address as a tooltip and
        // opens it through QDesktopServices when clicked.
        img->setIconSize(QSize(64, 64));
        img->setAutoRaise(true);
        img->setCursor(Qt::PointingHandCursor);
        img->setToolTip(d.url);
        connect(img, &QToolButton::clicked, this, [url = d.url] { QDesktopServices::openUrl(QUrl(url)); });
        al->addWidget(img);
    }
    return about;
}

void SettingsPage::remindOfSetup()
{
    static const char *reminders[] = {
        "You haven't set up a program yet!\nSelect your \"Team Fortress 2\" folder.",
        "You haven't set up a program yet!\nSelect your \"Team Fortress 2\" folder.",
        "Seriously? It won't work if you wouldn't set it up!",
        "COME ON! Can you do it for me? Please?",
        "Okey I get it...",
    };
    // There are five reminders in all. The count indexes the table and stops at 5, so the sixth
    // and later calls show nothing; for example, the third call shows entry 2.
    if (m_setupPromptCount < 5) {
        m_prompter.ask(QStringLiteral("First-time setup"), QString::fromUtf8(reminders[m_setupPromptCount]),
                       core::Prompter::Ok, core::Prompter::Icon::Warning);
        ++m_setupPromptCount;
    }
}

void SettingsPage::addThemeRadios(ThemeWidgets &widgets)
{
    // The layout is created on the theme panel itself, which build left without one.
    auto *layout = new QVBoxLayout(m_themePanel);
    const struct {
        const char *name;
        const char *caption;
        bool visible;
        QRadioButton **slot;
    } radios[] = {{"ERadioButton", "Cobalt", true, &widgets.eRadio},
                  {"LRadioButton", "Light", true, &widgets.lRadio},
                  {"WRadioButton", "Windows", false, &widgets.wRadio},
                  {"GRadioButton", "Gray", false, &widgets.gRadio}};
    // Each radio is stored through its slot pointer, so the caller's ThemeWidgets holds all four,
    // hidden ones included.
    for (const auto &r : radios) {
        auto *radio = new QRadioButton(QString::fromLatin1(r.caption), m_themePanel);
        radio->setObjectName(QString::fromLatin1(r.name));
        // Windows and Gray are created but hidden, so only Cobalt and Light are shown.
        radio->setVisible(r.visible);
        layout->addWidget(radio);
        *r.slot = radio;
    }
    layout->addStretch(1);
}

void SettingsPage::OpenFoldButClick(const QStringList &steamRoots)
{
    const auto startFolder = [&]() -> QString {
        const QString typed = m_foldEdit->text().trimmed();
        // A typed folder is used only when, after trimming spaces, it exists as a directory.
        if (!typed.isEmpty() && QFileInfo(typed).isDir())
            return typed;
        // Where Steam keeps its games, in the first library that has such a folder.
        for (const QString &root : steamRoots)
            for (const QString &library : platform::steamLibraryFolders(root))
                if (QFileInfo(library + QStringLiteral("/steamapps/common")).isDir())
                    return library + QStringLiteral("/steamapps/common");
        // The home folder is the last fallback, used when neither the typed folder nor any
        // library's games folder exists.
        return QDir::homePath();
    };
    const QString picked =
        m_prompter.pickFolder(QStringLiteral("Select your \"Team Fortress 2\" folder"), startFolder());
    // An empty answer means the picker was cancelled, and no folder is used.
    if (!picked.isEmpty())
        m_useFolder(picked);
}

void SettingsPage::SetPageExit(const QString &keptFolder)
{
    const QString typed = m_foldEdit->text();
    // The method returns without change on an empty box, on the kept folder, or when useFolder
    // accepts the folder; only a refusal goes on.
    if (typed.isEmpty() || typed == keptFolder || m_useFolder(typed))
        return;
    // The folder in use stays.
    const QString inUse = m_state.FCustomPath;
    // The folder is FCustomPath with its trailing "/tf/custom/" cut off by length:
    // "/games/tf2/tf/custom/" (21 characters) minus 11 gives "/games/tf2". setText fires
    // textChanged, so GameFolder follows.
    m_foldEdit->setText(inUse.left(inUse.size() - int(QStringLiteral("/tf/custom/").size())));
}

} // namespace app
