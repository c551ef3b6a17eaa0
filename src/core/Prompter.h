#pragma once

#include <QString>
#include <QStringList>

namespace core {

// Everything Kestrel asks or tells the user goes through this interface, so the
// logic never shows a widget itself. The Qt implementation shows message boxes
// and file dialogs; tests use a scripted one.
class Prompter {
public:
    enum Button { NoButton = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8, Close = 16 };
    enum class Icon { None, Information, Warning, Error, Question };

    virtual ~Prompter() = default;

    // A modal question with a caption, text, button set (or-ed Button values) and
    // icon. Returns the button pressed; closing the box counts as Cancel (or No).
    virtual Button ask(const QString &caption, const QString &text, int buttons, Icon icon) = 0;

    // The application's simple message box: OK only, the application title as caption.
    virtual void notice(const QString &text) = 0;

    // The application's error display for a failure that ended an operation.
    virtual void error(const QString &text) = 0;

    // File pickers; each returns an empty text (or list) when the user cancels.
    virtual QString openFile(const QString &caption, const QString &filter) = 0;
    // Opens in startFolder when it is given and exists.
    virtual QStringList openFiles(const QString &caption, const QString &filter, const QString &startFolder = {}) = 0;
    virtual QString saveFile(const QString &caption, const QString &filter) = 0;
    // Opens in startFolder when it is given and exists; hidden folders are shown.
    virtual QString pickFolder(const QString &caption, const QString &startFolder) = 0;

    // A password field with OK and Cancel; false when the user cancels.
    virtual bool askPassword(const QString &caption, const QString &text, QString &password) = 0;

    // A one-line text field with OK and Cancel, filled with text at first; on
    // OK text holds what was entered. False when the user cancels.
    virtual bool askText(const QString &caption, const QString &label, QString &text) = 0;

    // OK/Cancel with a warning icon; true only for OK.
    bool confirm(const QString &caption, const QString &text)
    {
        return ask(caption, text, Ok | Cancel, Icon::Warning) == Ok;
    }
};

} // namespace core
