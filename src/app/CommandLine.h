#pragma once

#include <QStringList>

namespace app {

// The files a start of Kestrel was given to install, from its arguments after
// the program name. Several arguments that are each an existing file are one
// batch, in their order. Otherwise they are one name: joined as they always
// were, or with spaces when that is the one existing file (a path with spaces
// a launcher split apart). Empty when nothing was given.
QStringList commandLineFiles(const QStringList &arguments);

} // namespace app
