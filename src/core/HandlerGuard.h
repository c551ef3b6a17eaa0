#pragma once

#include "core/KestrelError.h"
#include "core/Prompter.h"

#include <exception>
#include <utility>

namespace core {

// Runs one event handler. An exception that escapes it ends the handler and is
// shown through the application's error display; the event loop goes on.
// Returns false when the handler ended that way.
template <typename Fn> bool runGuarded(Prompter &prompter, Fn &&handler)
{
    try {
        std::forward<Fn>(handler)();
        return true;
    } catch (const std::exception &e) {
        prompter.error(exceptionText(e));
    } catch (...) {
        prompter.error(QString());
    }
    return false;
}

} // namespace core
