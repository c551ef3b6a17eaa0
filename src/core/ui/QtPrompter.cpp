/*
 * Implements the Prompter interface with Qt's standard dialogs, each shown modally over m_parent.
 * Captions and message texts pass through cappedForDisplay first, so text taken from files stays
 * within a bounded length. ask translates between Prompter's button bits and QMessageBox standard
 * buttons, in both directions, through one table. The file and folder choosers return an empty
 * string or list when the user cancels. The password and text prompts write their out-parameter
 * only when the dialog was accepted.
 */
#include "core/ui/QtPrompter.h"

#include "core/TextFile.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace core {

namespace {

// Icon::None, and any value outside the listed cases, falls through to NoIcon.
QMessageBox::Icon toQtIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Warning:
        return QMessageBox::Warning;
    case Prompter::Icon::Error:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QString appTitle()
{
    // Boxes that have no caption of their own are titled with the name set on QApplication.
    return QApplication::applicationName();
}

// Texts from files (a readme, a value of a mod-info file) can be of any
// length; a message box shows a readable part of them.
constexpr qsizetype kMessageChars = 20000;
// Captions are capped far shorter than messages because they sit on a single title line.
constexpr qsizetype kCaptionChars = 200;

} // namespace

Prompter::Button QtPrompter::ask(const QString &caption, const QString &text, int buttons, Icon icon)
{
    QMessageBox box(toQtIcon(icon), cappedForDisplay(caption, kCaptionChars), cappedForDisplay(text, kMessageChars),
                    QMessageBox::NoButton, m_parent);
    // One table serves both directions: from the Prompter bits to the buttons added, and from the
    // clicked Qt button back to a Prompter button. A new button kind needs just one row here.
    const std::pair<Button, QMessageBox::StandardButton> map[] = {{Ok, QMessageBox::Ok},
                                                                  {Cancel, QMessageBox::Cancel},
                                                                  {Yes, QMessageBox::Yes},
                                                                  {No, QMessageBox::No},
                                                                  {Close, QMessageBox::Close}};
    // buttons is a bit set, and each bit that is set adds its matching standard button.
    for (auto [ours, qt] : map)
        if (buttons & ours)
            box.addButton(qt);
    box.exec();
    // Without a clicked button this is NoButton, which matches no row. Example: with Yes|No shown
    // and the close box used, the fallback answer is No.
    const auto pressed = box.standardButton(box.clickedButton());
    for (auto [ours, qt] : map)
        if (pressed == qt)
            return ours;
    // Escape or the close box: the answer that does not proceed.
    return (buttons & Cancel) ? Cancel : (buttons & No) ? No : NoButton;
}

void QtPrompter::notice(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, appTitle(), cappedForDisplay(text, kMessageChars), QMessageBox::Ok, m_parent);
    box.exec();
}

void QtPrompter::error(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, appTitle(), cappedForDisplay(text, kMessageChars), QMessageBox::Ok,
                    m_parent);
    box.exec();
}

QString QtPrompter::openFile(const QString &caption, const QString &filter)
{
    // An empty start folder leaves the first folder shown to Qt.
    return QFileDialog::getOpenFileName(m_parent, caption, QString(), filter);
}

QStringList QtPrompter::openFiles(const QString &caption, const QString &filter, const QString &startFolder)
{
    return QFileDialog::getOpenFileNames(m_parent, caption, startFolder, filter);
}

QString QtPrompter::saveFile(const QString &caption, const QString &filter)
{
    return QFileDialog::getSaveFileName(m_parent, caption, QString(), filter);
}

QString QtPrompter::pickFolder(const QString &caption, const QString &startFolder)
{
    // Steam's folders on Linux sit below hidden ones (~/.steam, ~/.local):
    // the picker shows them.
    QFileDialog dialog(m_parent, caption, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Hidden lists dot folders, NoDotAndDotDot drops "." and "..", and Drives lists drive roots.
    dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Drives);
    // Cancelling, or accepting with nothing selected, returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool QtPrompter::askPassword(const QString &caption, const QString &text, QString &password)
{
    bool ok = false;
    // On cancel, password keeps whatever the caller passed in.
    const QString entered = QInputDialog::getText(m_parent, caption, text, QLineEdit::Password, QString(), &ok);
    if (ok)
        password = entered;
    return ok;
}

bool QtPrompter::askText(const QString &caption, const QString &label, QString &text)
{
    bool ok = false;
    // text is both the prefilled value and the result, and it is left unchanged on cancel.
    const QString entered = QInputDialog::getText(m_parent, caption, label, QLineEdit::Normal, text, &ok);
    if (ok)
        text = entered;
    return ok;
}

} // namespace core
