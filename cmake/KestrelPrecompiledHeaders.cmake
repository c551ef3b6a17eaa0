# Precompiled headers: the Qt, standard and GoogleTest headers most sources
# include, compiled once per kind instead of once per source. Three targets
# own them; every other target reuses one of them (REUSE_FROM), which GCC
# accepts only when it is built with the owner's flags and at least its
# macros (-Winvalid-pch with -Werror stops the build otherwise):
#   core    kestrel_core          QtCore: every logic library and benchmark
#   widgets kestrel_core_ui       QtCore + QtWidgets: every UI library
#   tests   kestrel_testsupport   widgets + GoogleTest: every test program
#
# Off by default under a compiler launcher: ccache cannot reuse its cache
# through a precompiled header without sloppiness settings of its own.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(kestrel_pch_default OFF)
else()
  set(kestrel_pch_default ON)
endif()
option(KESTREL_PCH "Precompile the most included Qt and GoogleTest headers" ${kestrel_pch_default})

set(KESTREL_PCH_CORE_HEADERS
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QProcess> <QSet> <QString>
    <QStringList> <QUrl>
    <algorithm> <filesystem> <functional> <memory> <optional> <system_error> <vector>)
set(KESTREL_PCH_WIDGETS_HEADERS
    ${KESTREL_PCH_CORE_HEADERS}
    <QApplication> <QCheckBox> <QHBoxLayout> <QHeaderView> <QIcon> <QLabel> <QLineEdit> <QPushButton> <QStyle>
    <QTreeView> <QVBoxLayout> <QWidget>)
set(KESTREL_PCH_TESTS_HEADERS ${KESTREL_PCH_WIDGETS_HEADERS} <QTemporaryDir> <gtest/gtest.h>)
set(KESTREL_PCH_CORE_OWNER kestrel_core)
set(KESTREL_PCH_WIDGETS_OWNER kestrel_core_ui)
set(KESTREL_PCH_TESTS_OWNER kestrel_testsupport)

# kestrel_use_pch(<target> core|widgets|tests)
# The owner of that kind precompiles the headers; any other target reuses them.
function(kestrel_use_pch target kind)
  if(NOT KESTREL_PCH)
    return()
  endif()
  string(TOUPPER ${kind} kind)
  set(owner ${KESTREL_PCH_${kind}_OWNER})
  if(target STREQUAL owner)
    target_precompile_headers(${target} PRIVATE ${KESTREL_PCH_${kind}_HEADERS})
  else()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()
