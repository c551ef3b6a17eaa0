#pragma once

#include "core/KestrelError.h"
#include "vpk/VpkError.h"

#include <utility>

namespace catalogue {

// The one place where the VPK library's errors become Kestrel's: runs work
// and returns what it returns; a vpk::VpkError comes out as a
// core::KestrelError with the same text, so nothing outside src/vpk catches
// the library's own type.
template <class F> decltype(auto) throughVpk(F &&work)
{
    try {
        return std::forward<F>(work)();
    } catch (const vpk::VpkError &e) {
        throw core::KestrelError(e.message());
    }
}

} // namespace catalogue
