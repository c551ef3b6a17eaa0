# kestrel_subsystem(<name> [DEPS targets...] [UI_DEPS targets...])
#
# Builds src/<name>/*.cpp into the static library kestrel_<name>, which must not
# link Qt Widgets, and src/<name>/ui/*.cpp (when present) into kestrel_<name>_ui,
# which links Widgets and the logic library. Files ending in _win.cpp are built
# only on Windows and files ending in _unix.cpp only elsewhere.
function(kestrel_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;UI_DEPS" ${ARGN})
  file(GLOB logic_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB ui_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  # A subsystem's UI may name UI libraries of other subsystems that have none yet.
  set(ui_deps "")
  foreach(dep ${ARG_UI_DEPS})
    if(NOT dep MATCHES "^kestrel_" OR TARGET ${dep})
      list(APPEND ui_deps ${dep})
    endif()
  endforeach()
  list(FILTER logic_sources EXCLUDE REGEX "/main\\.cpp$")
  foreach(list_name logic_sources ui_sources)
    if(WIN32)
      list(FILTER ${list_name} EXCLUDE REGEX "_unix\\.cpp$")
    else()
      list(FILTER ${list_name} EXCLUDE REGEX "_win\\.cpp$")
    endif()
  endforeach()

  if(logic_sources)
    add_library(kestrel_${name} STATIC ${logic_sources})
    target_include_directories(kestrel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kestrel_${name} PUBLIC Qt6::Core ${ARG_DEPS})
    kestrel_use_pch(kestrel_${name} core)
  else()
    add_library(kestrel_${name} INTERFACE)
    target_include_directories(kestrel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kestrel_${name} INTERFACE Qt6::Core ${ARG_DEPS})
  endif()

  if(ui_sources)
    add_library(kestrel_${name}_ui STATIC ${ui_sources})
    target_include_directories(kestrel_${name}_ui PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kestrel_${name}_ui PUBLIC kestrel_${name} Qt6::Widgets ${ui_deps})
    kestrel_use_pch(kestrel_${name}_ui widgets)
  endif()
endfunction()
