# Targets are made from the sources found under their folders, so adding a file needs no
# edit here; a folder with no sources yet gives an empty library.

function(glintmoor_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${CMAKE_SOURCE_DIR}/${ex}")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(glintmoor_library name dir)
  glintmoor_sources(sources ${dir} ${ARGN})
  if(NOT sources)
    set(sources ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${sources} "// ${name} has no sources yet\n")
  endif()
  add_library(${name} STATIC ${sources})
endfunction()

# Engine and game code: a direct OS, POSIX or SDL call fails to compile (Library/ForbiddenCalls.h,
# forced into every C++ source of the target; the few C sources are libraries' glue, kept to their
# headers by scripts/check-includes). Platform/ and the tests are not marked.
function(glintmoor_forbid_os_calls target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-include> $<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/Library/ForbiddenCalls.h>)
endfunction()

# Runs scripts/check-layers whenever an engine source or header changes, before `target` builds:
# an include from a lower engine layer into a higher one fails the build.
function(glintmoor_layer_check target)
  file(GLOB_RECURSE engine_files CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/Library/Source/*.h ${CMAKE_SOURCE_DIR}/Library/Source/*.cpp
    ${CMAKE_SOURCE_DIR}/Library/Source/*.c)
  set(stamp ${CMAKE_BINARY_DIR}/layer_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-layers --quiet ${CMAKE_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${engine_files} ${CMAKE_SOURCE_DIR}/scripts/check-layers
    COMMENT "Checking the engine's layers"
    VERBATIM)
  add_custom_target(layer_check DEPENDS ${stamp})
  add_dependencies(${target} layer_check)
endfunction()


# Reads a layer table (Library/Layers.txt, Code/Layers.txt): for each row "folder target [builds
# on...]", in order, appends the folder to <prefix>_FOLDERS and sets <prefix>_TARGET_OF_<folder>
# and <prefix>_BELOW_<folder> in the caller's scope. Rows of known exceptions are skipped; a
# folder that builds on one not listed above it stops the configuration.
function(glintmoor_read_layer_table table prefix)
  file(STRINGS ${table} rows REGEX "^[A-Za-z]")
  set(folders "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "#.*" "" row "${row}")
    string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
    list(POP_FRONT fields folder target)
    if(folder STREQUAL "exception")
      continue()
    endif()
    foreach(below IN LISTS fields)
      if(below AND NOT below IN_LIST folders)
        message(FATAL_ERROR "${table}: ${folder} builds on ${below}, which is not listed above it")
      endif()
    endforeach()
    list(APPEND folders ${folder})
    set(${prefix}_TARGET_OF_${folder} ${target} PARENT_SCOPE)
    set(${prefix}_BELOW_${folder} ${fields} PARENT_SCOPE)
  endforeach()
  set(${prefix}_FOLDERS ${folders} PARENT_SCOPE)
endfunction()
