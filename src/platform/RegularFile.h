#pragma once

#include "core/Status.h"

#include <QString>

class QFile;

namespace platform {

// Opens file (its name already set) for reading only when it is a regular
// file; a link to one counts. A FIFO, device or socket is refused without
// being waited on, so a hostile file where Kestrel reads cannot freeze it.
// A failure says why, naming the file.
core::Status openRegularFile(QFile &file);

} // namespace platform
