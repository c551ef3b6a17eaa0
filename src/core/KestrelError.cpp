/*
 * Turns any exception into user-facing text, preferring a KestrelError's own message.
 */
#include "core/KestrelError.h"

namespace core {

QString exceptionText(const std::exception &e)
{
    if (auto *k = dynamic_cast<const KestrelError *>(&e))
        return k->message();
    return QString::fromUtf8(e.what());
}

} // namespace core
