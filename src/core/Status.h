#pragma once

#include "core/KestrelError.h"

#include <QString>

#include <optional>
#include <utility>

namespace core {

// The outcome of an operation its caller handles on the spot (a move, a copy,
// a write): success, or a failure with why, worded for the user. A command
// that cannot go on turns a failure into a KestrelError with orThrow().
class [[nodiscard]] Status {
public:
    static Status success() { return Status(); }
    static Status failure(QString why) { return Status(std::move(why)); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty on success.
    const QString &why() const { return m_why; }
    void orThrow() const
    {
        if (m_failed)
            throw KestrelError(m_why);
    }

private:
    Status() = default;
    explicit Status(QString why) : m_why(std::move(why)), m_failed(true) {}

    QString m_why;
    bool m_failed = false;
};

// A value, or why there is none.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    static Result failure(QString why) { return Result(Status::failure(std::move(why))); }
    // A failed Status (the failure of a step) passes on as this Result's.
    Result(Status failed) : m_status(std::move(failed)) { Q_ASSERT(!m_status.ok()); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const QString &why() const { return m_status.why(); }
    Status status() const { return m_status; }

    // The value; a failed Result throws its why as a KestrelError.
    const T &value() const &
    {
        orThrowIfFailed();
        return *m_value;
    }
    T &value() &
    {
        orThrowIfFailed();
        return *m_value;
    }
    T orThrow() &&
    {
        orThrowIfFailed();
        return std::move(*m_value);
    }
    T orThrow() const &
    {
        orThrowIfFailed();
        return *m_value;
    }
    const T *operator->() const { return &value(); }
    const T &operator*() const { return value(); }

private:
    void orThrowIfFailed() const
    {
        if (!m_value)
            throw KestrelError(m_status.why());
    }

    std::optional<T> m_value;
    Status m_status = Status::success();
};

} // namespace core
