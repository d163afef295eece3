# SPDX-License-Identifier: MIT
# The example host in plain C (examples/host) converts the bundled documents: its output is the
# expected one (examples/host/expected/NAME.out; VSHTML_UPDATE=1 rewrites it), and the calls it
# counts are the calls of vshtml's trace with a stopping host. Run as
#   cmake -DHOST=path/to/vs_html_host -DSOURCE=source-dir [-DVSHTML=path/to/vshtml] -P ...
foreach(var HOST SOURCE)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(failures 0)
# The bundled examples, a document whose text holds control characters (only the tab and the
# line feed may reach the output), and stored strings in several sets, some with characters
# their set lacks (each string read in its one encoding).
foreach(path examples/welcome.html examples/shift_jis.html examples/table.html
             tests/cases/hostile/control_characters.html tests/cases/web/strings_cp1252.html
             tests/cases/web/strings_koi8_r.html tests/cases/web/strings_shift_jis.html)
  set(html ${SOURCE}/${path})
  get_filename_component(doc ${path} NAME_WE)
  set(expected_file ${SOURCE}/examples/host/expected/${doc}.out)
  execute_process(COMMAND ${HOST} ${html} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "${doc}: the example host exited with ${rc}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  if(DEFINED ENV{VSHTML_UPDATE} AND NOT "$ENV{VSHTML_UPDATE}" STREQUAL "0")
    file(WRITE ${expected_file} "${out}")
    message(STATUS "${doc}: wrote ${expected_file}")
  elseif(NOT EXISTS ${expected_file})
    message(SEND_ERROR "${doc}: ${expected_file} is missing (VSHTML_UPDATE=1 writes it)")
    math(EXPR failures "${failures} + 1")
  else()
    file(READ ${expected_file} expected)
    if(NOT out STREQUAL expected)
      file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/example_host_${doc}.out "${out}")
      message(SEND_ERROR "${doc}: the output differs from ${expected_file}; it is in "
                         "${CMAKE_CURRENT_BINARY_DIR}/example_host_${doc}.out")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()

  if(VSHTML)
    execute_process(COMMAND ${VSHTML} trace --stop-at-breaks ${html} OUTPUT_VARIABLE trace
                    RESULT_VARIABLE rc)
    string(REGEX MATCHALL "(^|\n)SO[A-Za-z]+\\(" trace_calls "${trace}")
    list(LENGTH trace_calls trace_total)
    string(REGEX MATCH "\n-- [^\n]*\n(.*)$" summary "${out}")
    string(REPLACE "\n" ";" summary_lines "${CMAKE_MATCH_1}")
    set(host_total 0)
    foreach(line ${summary_lines})
      if(line MATCHES "^(SO[A-Za-z]+) ([0-9]+)$")
        set(name ${CMAKE_MATCH_1})
        set(count ${CMAKE_MATCH_2})
        math(EXPR host_total "${host_total} + ${count}")
        string(REGEX MATCHALL "(^|\n)${name}\\(" calls "${trace}")
        list(LENGTH calls traced)
        if(NOT traced EQUAL count)
          message(SEND_ERROR "${doc}: the example host counted ${count} ${name}, the trace ${traced}")
          math(EXPR failures "${failures} + 1")
        endif()
      endif()
    endforeach()
    if(NOT host_total EQUAL trace_total)
      message(SEND_ERROR "${doc}: the example host counted ${host_total} calls, the trace ${trace_total}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) of the example host failed")
endif()
message(STATUS "the example host converts the bundled documents as expected")
