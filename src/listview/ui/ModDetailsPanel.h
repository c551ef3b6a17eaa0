#pragma once

#include "catalogue/KestrelMod.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace listview {

class ModContentsBox;

// The "Mod Info" panel beside a mod list: file name and the four column
// values in two aligned labels, the descriptive data as hypertext (links open
// in the default browser), and the thumbnail or the category icon.
class ModDetailsPanel : public QFrame {
    Q_OBJECT
public:
    explicit ModDetailsPanel(QWidget *parent = nullptr);

    // Shows a record. columnTexts are the Format, Size, Modified and Category
    // texts as the list shows them. infoFolder is where an installed mod's
    // thumbnail lies; staged records look beside themselves (SourceFolder).
    // addInfoHint puts "Doubleclick here to add info." in an empty hypertext.
    void showMod(const catalogue::KestrelMod &mod, const QStringList &columnTexts, const QString &infoFolder,
                 bool staged, bool addInfoHint, bool cobaltIcons);

    // Shows nothing: the mod it showed is gone or nothing is selected.
    void clear();

    QString leftText() const;
    QString rightText() const;
    QString hyperText() const;
    // "Will not load on Linux: ..." for a shown mod whose names the game
    // cannot find there, else empty; the fix button shows with it.
    QString linuxProblemText() const;
    // Which picture is shown: a thumbnail file path, or "icon:<index>".
    QString shownPicture() const;

    // What the mod holds and how it stands against other mods; hidden until
    // the owner shows a mod in it (the install manager never does).
    ModContentsBox *contentsBox() const { return m_contents; }
    // The panel's keyboard stops in Tab order: the links of the description,
    // "Fix names for Linux", then the contents box's buttons.
    QList<QWidget *> focusChain() const;

    // Border and header colour set by the theme.
    void setAccentColor(const QColor &color);

signals:
    void doubleClicked();        // on the panel or its labels: open the editor
    void pictureDoubleClicked(); // on the image: open the thumbnail file
    void pictureContextMenu(const QPoint &globalPos);
    void fixNamesClicked(); // "Fix names for Linux" for the shown mod

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_header;
    QLabel *m_left;
    QLabel *m_right;
    QLabel *m_hyper;
    QLabel *m_linux;
    QPushButton *m_fixNames;
    ModContentsBox *m_contents;
    QLabel *m_image;
    QString m_shown;
};

// The descriptive hypertext of a record (empty when it has nothing to show).
QString modInfoHypertext(const catalogue::KestrelMod &mod);
// A category icon (index into the category table) of the Cobalt or light set.
QPixmap categoryIcon(int index, bool cobalt, int size = 200);

} // namespace listview
