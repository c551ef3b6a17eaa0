#pragma once

#include "core/Job.h"
#include "core/KestrelError.h"
#include "core/Prompter.h"

#include <exception>
#include <utility>

namespace core {

// Runs one event handler. An exception that escapes it ends the handler and is
// shown through the application's error display; the event loop goes on.
// A Cancel ends it silently. Returns false when the handler ended either way.
template <typename Fn> bool runGuarded(Prompter &prompter, Fn &&handler)
{
    try {
        std::forward<Fn>(handler)();
        return true;
    } catch (const JobCancelled &) {
        // The user stopped the work and has put nothing to read about.
    } catch (const std::exception &e) {
        prompter.error(exceptionText(e));
    } catch (...) {
        prompter.error(QString());
    }
    return false;
}

} // namespace core
