#pragma once

#include <QString>

#include <stdexcept>

namespace vpk {

// What the VPK library throws for a failure a user should read about: a
// damaged or hostile package, a file that cannot be read or written. The
// text is complete and meant to be shown as it is.
class VpkError : public std::runtime_error {
public:
    explicit VpkError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace vpk
