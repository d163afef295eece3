# SPDX-License-Identifier: MIT
# The shared library exports exactly the filter's entry points, its two tables and its version
# query, and carries the versioned soname; the static library defines no other global symbol.
# Run as
#   cmake -DLIBRARY=path/to/libvs_html.so [-DSONAME=libvs_html.so.N] [-DARCHIVE=libvs_html.a]
#         -P library_exports.cmake
if(NOT LIBRARY)
  message(FATAL_ERROR "LIBRARY is not set")
endif()

set(expected
  HtmlInit HtmlOverlayId SODummy
  VwAllocProc VwDoSpecial VwFreeProc VwGetData VwGetInfo VwGetRtns VwGetSectionDataFunc
  VwLocalDown VwLocalUp VwSetData VwSetSectionDataFunc VwSetSoRtn VwSetUser VwStreamClose
  VwStreamOpen VwStreamRead VwStreamReadRecord VwStreamSection VwStreamSeek VwStreamTell
  VsHtmlVersion)
list(SORT expected)

# The global symbols nm lists (defined only), sorted; AddressSanitizer's "__odr_asan" indicators
# and its module records beside every exported variable are left out.
function(defined_symbols file options result)
  find_program(NM NAMES nm REQUIRED)
  execute_process(COMMAND ${NM} ${options} --defined-only ${file}
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${file}: ${err}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(found)
  foreach(line ${lines})
    # "ADDRESS TYPE NAME", NAME possibly with a version suffix
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ @]+)")
      set(name ${CMAKE_MATCH_1})
      if(NOT name MATCHES "^(__odr_asan|___?asan)")
        list(APPEND found ${name})
      endif()
    endif()
  endforeach()
  list(SORT found)
  set(${result} ${found} PARENT_SCOPE)
endfunction()

function(expect_exports file found)
  if(NOT found STREQUAL expected)
    set(extra ${found})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    list(REMOVE_ITEM missing ${found})
    message(FATAL_ERROR "exports of ${file} differ\n  not expected: ${extra}\n  missing: ${missing}")
  endif()
  list(LENGTH found count)
  message(STATUS "${file}: exports the ${count} expected symbols")
endfunction()

defined_symbols(${LIBRARY} "-D" found)
expect_exports(${LIBRARY} "${found}")

# The static library's global symbols are the same: everything else of the filter is local.
if(ARCHIVE)
  defined_symbols(${ARCHIVE} "-g" found)
  expect_exports(${ARCHIVE} "${found}")
endif()

if(SONAME)
  find_program(READELF NAMES readelf)
  if(READELF)
    execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dyn RESULT_VARIABLE rc)
    if(NOT dyn MATCHES "Library soname: \\[${SONAME}\\]")
      message(FATAL_ERROR "soname of ${LIBRARY} is not ${SONAME}")
    endif()
    if(NOT SONAME MATCHES "\\.so\\.[0-9]+$")
      message(FATAL_ERROR "soname ${SONAME} carries no version")
    endif()
    message(STATUS "soname: ${SONAME}")
  endif()
endif()
