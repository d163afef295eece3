# SPDX-License-Identifier: MIT
# The shared library exports exactly the filter's entry points and its two tables, and carries
# the versioned soname. Run as
#   cmake -DLIBRARY=path/to/libvs_html.so [-DSONAME=libvs_html.so.N] -P library_exports.cmake
if(NOT LIBRARY)
  message(FATAL_ERROR "LIBRARY is not set")
endif()

set(expected
  HtmlInit HtmlOverlayId SODummy
  VwAllocProc VwDoSpecial VwFreeProc VwGetData VwGetInfo VwGetRtns VwGetSectionDataFunc
  VwLocalDown VwLocalUp VwSetData VwSetSectionDataFunc VwSetSoRtn VwSetUser VwStreamClose
  VwStreamOpen VwStreamRead VwStreamReadRecord VwStreamSection VwStreamSeek VwStreamTell)
list(SORT expected)

find_program(NM NAMES nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}: ${err}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(found)
foreach(line ${lines})
  # "ADDRESS TYPE NAME", NAME possibly with a version suffix
  # AddressSanitizer adds an ODR indicator "__odr_asan.NAME" beside every exported variable.
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ @]+)")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^__odr_asan")
      list(APPEND found ${name})
    endif()
  endif()
endforeach()
list(SORT found)
if(NOT found STREQUAL expected)
  set(extra ${found})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${found})
  message(FATAL_ERROR "exports of ${LIBRARY} differ\n  not expected: ${extra}\n  missing: ${missing}")
endif()
list(LENGTH found count)
message(STATUS "${LIBRARY}: exports the ${count} expected symbols")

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
