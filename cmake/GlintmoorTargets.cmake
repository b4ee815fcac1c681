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
    file(CONFIGURE OUTPUT ${sources} CONTENT "// ${name} has no sources yet\n" @ONLY)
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


# Reads a layer table (Library/Layers.txt, Code/Layers.txt) of rows "folder target [builds on...]"
# and sets in the caller's scope <prefix>_FOLDERS (the folders in order), <prefix>_TARGETS (each
# target once, lowest first), <prefix>_FOLDERS_OF_<target> and <prefix>_LINKS_OF_<target> (the
# other targets its folders build on). A parent's name among what a folder builds on (as "Modules"
# for Modules/Core, Modules/Files...) stands for its listed sub-folders. Rows of known exceptions
# are skipped; a folder that builds on one not listed above it stops the configuration.
function(glintmoor_read_layer_table table prefix)
  file(STRINGS ${table} rows REGEX "^[A-Za-z]")
  set(folders "")
  set(targets "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "#.*" "" row "${row}")
    string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
    list(POP_FRONT fields folder target)
    if(folder STREQUAL "exception")
      continue()
    endif()
    foreach(below IN LISTS fields)
      if(NOT below)
        continue()
      endif()
      set(members "")
      if(below IN_LIST folders)
        set(members ${below})
      else()
        foreach(listed IN LISTS folders)
          string(FIND "${listed}" "${below}/" at)
          if(at EQUAL 0)
            list(APPEND members ${listed})
          endif()
        endforeach()
      endif()
      if(NOT members)
        message(FATAL_ERROR "${table}: ${folder} builds on ${below}, which is not listed above it")
      endif()
      foreach(member IN LISTS members)
        if(NOT target_of_${member} STREQUAL target)
          list(APPEND links_of_${target} ${target_of_${member}})
        endif()
      endforeach()
    endforeach()
    list(APPEND folders ${folder})
    set(target_of_${folder} ${target})
    list(APPEND folders_of_${target} ${folder})
    if(NOT target IN_LIST targets)
      list(APPEND targets ${target})
    endif()
  endforeach()
  foreach(target IN LISTS targets)
    if(links_of_${target})
      list(REMOVE_DUPLICATES links_of_${target})
    endif()
    set(${prefix}_FOLDERS_OF_${target} ${folders_of_${target}} PARENT_SCOPE)
    set(${prefix}_LINKS_OF_${target} ${links_of_${target}} PARENT_SCOPE)
  endforeach()
  set(${prefix}_FOLDERS ${folders} PARENT_SCOPE)
  set(${prefix}_TARGETS ${targets} PARENT_SCOPE)
endfunction()

# A library of the sources under the given folders (each relative to the source root).
function(glintmoor_library_of_folders name)
  set(sources "")
  foreach(folder IN LISTS ARGN)
    glintmoor_sources(found ${folder})
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(CONFIGURE OUTPUT ${sources} CONTENT "// ${name} has no sources yet\n" @ONLY)
  endif()
  add_library(${name} STATIC ${sources})
endfunction()
