# kv_add_plugin(<name> SOURCES ... [LIBS ...] [DIRECTORY <dir>])
# Builds <name>.kv: a MODULE library with hidden visibility that exports
# only _IKvModule_Create, written to ${KV_PLUGIN_DIR} and listed among the
# built plug-ins; with DIRECTORY, written there and not listed (a test's
# plug-in kept apart from the others).
function(kv_add_plugin name)
  cmake_parse_arguments(ARG "" "DIRECTORY" "SOURCES;LIBS" ${ARGN})
  kv_add_plugin_library(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kv_framework ${ARG_LIBS})
  if(ARG_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_DIRECTORY})
  else()
    set_property(GLOBAL APPEND PROPERTY KV_PLUGINS ${name})
  endif()
endfunction()

# kv_add_plugin_library(<name> <sources>...)
# The library that kv_add_plugin makes, without the framework: a baseline
# of what the runtime alone does. Its sources define _IKvModule_Create.
function(kv_add_plugin_library name)
  add_library(${name} MODULE ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/framework/include)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".kv"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${KV_PLUGIN_DIR})
  if(WIN32)
    # PE: the entry point's export attribute alone decides what is exported.
    # The C++ runtime and its threads are linked in, so that a plug-in needs
    # only the system's own DLLs.
    target_link_options(${name} PRIVATE -static)
  elseif(APPLE)
    # Mach-O: a MODULE library is a bundle; the linker's names carry a
    # leading underscore.
    target_link_options(${name} PRIVATE
      LINKER:-exported_symbol,__IKvModule_Create LINKER:-undefined,error)
  else()
    # ELF: one global symbol, and every reference resolved when linking.
    target_link_options(${name} PRIVATE
      LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/kv_plugin.map LINKER:--no-undefined)
  endif()
endfunction()

# kv_add_plugin_subfolders(): the tests/ of a plug-in folder and, when
# benchmarks are built, its bench/ (which needs the stand-in host; its rules
# make nothing when the host is not built).
function(kv_add_plugin_subfolders)
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests)
  if(KV_BUILD_BENCHMARKS)
    add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/bench)
  endif()
endfunction()
