#pragma once

#include <QString>
#include <stdexcept>

namespace core {

// The one exception type Kestrel throws for failures a user should read about.
// The text is what the error message box shows.
class KestrelError : public std::runtime_error {
public:
    explicit KestrelError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Text of any exception as shown to the user.
QString exceptionText(const std::exception &e);

} // namespace core
