#pragma once

#include <functional>
#include <utility>

namespace core {

// Marks a scope as busy work: set(true) at its start, set(false) at its end,
// also when it ends by an exception.
class BusyScope {
public:
    explicit BusyScope(std::function<void(bool)> set) : m_set(std::move(set)) { m_set(true); }
    ~BusyScope() { m_set(false); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    std::function<void(bool)> m_set;
};

} // namespace core
