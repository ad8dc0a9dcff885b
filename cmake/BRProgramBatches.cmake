# One-source programs (the tools, the benchmarks) compiled a dozen to a translation unit. Each such
# source spent most of its compile on the same Qt, standard and project headers; in a batch they are
# read once.
#
# A batch first includes every header its sources include, outside any namespace, then each source
# inside a namespace of its own, br_program_<name>: what one program defines for itself (its main,
# its helpers, its file-local names) never meets another's. Inside the namespace the source's own
# includes are then skipped (every header is included once: #pragma once or a guard). Quoted
# includes are named from the source folder, as the sources' own folders are not include folders of
# the batch. A source therefore must not include a header conditionally, define macros for the
# headers it includes, or specialise templates of other namespaces.
#
# br_program_batches(label out names_out [BEFORE text] [AFTER text] SOURCES source...)
# Sets out to the batch files written (under the build folder, rewritten only when their text
# changes) and names_out to the programs' names (the sources' names without extension), in order.
# BEFORE and AFTER are written around each source's namespace, with <name> replaced by its name
# (e.g. definitions that give a source's entry points names of their own).
set(BR_PROGRAM_BATCH_SIZE 12)
function(br_program_batches label out names_out)
  cmake_parse_arguments(ARG "" "BEFORE;AFTER" "SOURCES" ${ARGN})
  set(_batches)
  set(_names)
  set(_prelude "")
  set(_body "")
  set(_seen)
  set(_count 0)
  list(LENGTH ARG_SOURCES _left)
  foreach(_source IN LISTS ARG_SOURCES)
    get_filename_component(_name ${_source} NAME_WE)
    get_filename_component(_folder ${_source} DIRECTORY)
    list(APPEND _names ${_name})
    file(STRINGS ${_source} _includes REGEX "^#include [<\"]")
    foreach(_line IN LISTS _includes)
      if(_line MATCHES "^#include \"([^\"]+)\"")
        set(_header ${_folder}/${CMAKE_MATCH_1})
        if(EXISTS ${_header})
          file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR} ${_header})
          set(_line "#include \"${_relative}\"")
        endif()
      endif()
      if(NOT _line IN_LIST _seen)
        list(APPEND _seen "${_line}")
        string(APPEND _prelude "${_line}\n")
      endif()
    endforeach()
    file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR} ${_source})
    string(REPLACE "<name>" ${_name} _before "${ARG_BEFORE}")
    string(REPLACE "<name>" ${_name} _after "${ARG_AFTER}")
    string(APPEND _body "\n${_before}namespace br_program_${_name} {\n#include \"${_relative}\"\n} // namespace br_program_${_name}\n${_after}")
    math(EXPR _count "${_count} + 1")
    math(EXPR _left "${_left} - 1")
    if(_count EQUAL BR_PROGRAM_BATCH_SIZE OR _left EQUAL 0)
      br_write_batch(_batches ${label} "${_prelude}${_body}")
      set(_prelude "")
      set(_body "")
      set(_seen)
      set(_count 0)
    endif()
  endforeach()
  set(${out} ${_batches} PARENT_SCOPE)
  set(${names_out} ${_names} PARENT_SCOPE)
endfunction()
