# Unity build of our own: a target's sources compiled in batches, each batch a file written at
# configure time into <build>/unity/<target>/ that includes its sources by their path relative to
# it. The batch files are then the same in every clone of the repository (wherever it lies, with its
# build folder inside it), so the compiler cache, which already sees every path under the source
# folder relative to it, serves them to each clone; CMake's own UNITY_BUILD names each source by its
# absolute path and misses in every new clone. A compile error in a batch names the source it is in
# and its line (through the batch's folder: unity/<target>/../../../Library/...).
#
# glintmoor_unity_build(TARGET BATCH_SIZE N [ALONE SOURCE...])
#   Batches TARGET's C++ sources, and apart from them its C sources, N at a time in the order the
#   target lists them. A source named in ALONE (absolute paths), one with compile settings of its
#   own, and one left alone at the end of a language's list are compiled on their own. The batched
#   sources stay in the target, marked as not compiled (sources it generates are still made first,
#   and a batch recompiles whenever one of its sources changes, through the compiler's dependency
#   file). The targets' sources come from CONFIGURE_DEPENDS globs, so a source added or removed
#   configures the build again and the batches are written anew; a batch whose text is unchanged
#   is not rewritten (nor recompiled).
function(glintmoor_unity_build target)
  cmake_parse_arguments(ARG "" "BATCH_SIZE" "ALONE" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(cxx "")
  set(c "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    set(own_settings FALSE)
    foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${source} ${property})
      if(value)
        set(own_settings TRUE)
      endif()
    endforeach()
    if(own_settings OR source IN_LIST ARG_ALONE)
      continue()
    elseif(source MATCHES "\\.(cpp|cxx|cc)$")
      list(APPEND cxx ${source})
    elseif(source MATCHES "\\.c$")
      list(APPEND c ${source})
    endif()
  endforeach()

  set(batches "")
  set(batched "")
  foreach(language cxx c)
    list(LENGTH ${language} count)
    set(number 0)
    set(first 0)
    set(left ${count})
    while(left GREATER 1)
      list(SUBLIST ${language} ${first} ${ARG_BATCH_SIZE} members)
      set(text "// Written by cmake/GlintmoorUnity.cmake: a batch of the sources of ${target}.\n")
      foreach(member IN LISTS members)
        file(RELATIVE_PATH relative ${dir} ${member})
        string(APPEND text "#include \"${relative}\"\n")
      endforeach()
      set(batch ${dir}/unity_${number}_${language}.${language})
      file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
      list(APPEND batches ${batch})
      list(APPEND batched ${members})
      math(EXPR number "${number} + 1")
      math(EXPR first "${first} + ${ARG_BATCH_SIZE}")
      math(EXPR left "${count} - ${first}")
    endwhile()
  endforeach()

  # Batches of an earlier configuration that are no longer written.
  file(GLOB written ${dir}/unity_*)
  foreach(old IN LISTS written)
    if(NOT old IN_LIST batches)
      file(REMOVE ${old})
    endif()
  endforeach()

  if(batched)
    set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batches})
  endif()
endfunction()
