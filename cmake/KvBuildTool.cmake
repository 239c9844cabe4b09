# kv_add_build_tool(<name> SOURCES ...)
# A program that runs while building (a generator), made for the build
# machine, whose name a custom command's COMMAND and DEPENDS take as usual.
# When cross-compiling it is no program of the target: the build machine's
# compiler builds it in a project of its own, and it runs without emulator.
function(kv_add_build_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(NOT CMAKE_CROSSCOMPILING)
    add_executable(${name} ${ARG_SOURCES})
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}-build-machine)
  list(JOIN ARG_SOURCES " " sources)
  file(WRITE ${dir}/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\n"
       "project(${name} CXX)\n"
       "set(CMAKE_CXX_STANDARD 20)\n"
       "add_executable(${name} ${sources})\n")
  include(ExternalProject)
  ExternalProject_Add(${name}_build
    SOURCE_DIR ${dir}
    BINARY_DIR ${dir}/build
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${dir}/build/${name}
    BUILD_ALWAYS ON)
  add_executable(${name} IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${dir}/build/${name})
  add_dependencies(${name} ${name}_build)
endfunction()
