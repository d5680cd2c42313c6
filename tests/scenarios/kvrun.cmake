# Launcher scenario: kvrun against a stand-in desk that plays a list of exit codes.
# Included by tests/scenarios/CMakeLists.txt at configure time; the same file is the test's
# script when run with cmake -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kvrun)
    add_executable(kvrun_fake_desk ${CMAKE_CURRENT_LIST_DIR}/kvrun_fake_desk.cpp)
    target_compile_options(kvrun_fake_desk PRIVATE ${KV_WARNINGS})
    add_test(NAME scenario.kvrun
      COMMAND ${CMAKE_COMMAND} -DKVRUN=$<TARGET_FILE:kvrun>
        -DFAKE=$<TARGET_FILE:kvrun_fake_desk> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kvrun_work
        -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  return()
endif()

# codes the desk ends with | launcher exit code | desk runs | notices expected, in order
set(cases
  "72,99|0|2|The router"
  "78,74,90,69,99|0|5|The report writer,Import/export,Export to DBF,The resource module"
  "99|0|1|"
  "0|0|1|"
  "3|3|1|"
  "72,160|160|2|The router")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(n 0)
foreach(case IN LISTS cases)
  math(EXPR n "${n} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 codes)
  list(GET fields 1 want_rc)
  list(GET fields 2 want_runs)
  list(LENGTH fields nf)
  set(want_notices "")
  if(nf GREATER 3)
    list(GET fields 3 want_notices)
    string(REPLACE "," ";" want_notices "${want_notices}")
  endif()

  set(counter ${WORK}/runs${n}.txt)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env KVDESK_EXE=${FAKE} FAKE_DESK_COUNTER=${counter}
      FAKE_DESK_CODES=${codes} ${KVRUN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL want_rc)
    message(FATAL_ERROR "codes ${codes}: kvrun ended with ${rc}, expected ${want_rc}\n${out}${err}")
  endif()
  file(STRINGS ${counter} runs)
  list(LENGTH runs got_runs)
  if(NOT got_runs EQUAL want_runs)
    message(FATAL_ERROR "codes ${codes}: the desk ran ${got_runs} times, expected ${want_runs}")
  endif()
  set(expected "")
  foreach(what IN LISTS want_notices)
    string(APPEND expected "${what} is not part of this installation.\n")
  endforeach()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "codes ${codes}: notices\n${out}\nexpected\n${expected}")
  endif()
endforeach()

# With KVRUN_ROUTER set, a hand-over to the router runs that command (no shell: the words are
# passed as they stand) and the desk starts again; only a failing router leaves a notice. "-"
# stands for an empty field.
set(router_cases
  "-E,touch,${WORK}/router_ran|72,99|2|-|yes"
  "-E,false|72,99|2|The router ended with exit code 1.|no"
  "-|72,99|2|The router is not part of this installation.|no")
foreach(case IN LISTS router_cases)
  math(EXPR n "${n} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 args)
  list(GET fields 1 codes)
  list(GET fields 2 want_runs)
  list(GET fields 3 want_out)
  list(GET fields 4 want_ran)
  file(REMOVE ${WORK}/router_ran)
  if(args STREQUAL "-")
    set(router "")
  else()
    string(REPLACE "," ";" args "${args}")
    list(JOIN args " " router)
    set(router "${CMAKE_COMMAND} ${router}")
  endif()
  set(counter ${WORK}/runs${n}.txt)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env KVDESK_EXE=${FAKE} FAKE_DESK_COUNTER=${counter}
      FAKE_DESK_CODES=${codes} "KVRUN_ROUTER=${router}" ${KVRUN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(STRINGS ${counter} runs)
  list(LENGTH runs got_runs)
  set(expected "")
  if(NOT want_out STREQUAL "-")
    set(expected "${want_out}\n")
  endif()
  if(NOT rc EQUAL 0 OR NOT got_runs EQUAL want_runs OR NOT out STREQUAL expected)
    message(FATAL_ERROR "router '${router}': rc ${rc}, ${got_runs} runs, output\n${out}${err}")
  endif()
  if(want_ran STREQUAL "yes" AND NOT EXISTS ${WORK}/router_ran)
    message(FATAL_ERROR "router '${router}' was not run")
  endif()
endforeach()

# A router that cannot be started: the user is told and the desk comes back.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env KVDESK_EXE=${FAKE} FAKE_DESK_COUNTER=${WORK}/runs_missing.txt
    FAKE_DESK_CODES=72,99 "KVRUN_ROUTER=${WORK}/no-such-router --x" ${KVRUN}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "The router could not be started.\n" OR NOT err MATCHES "cannot start the router")
  message(FATAL_ERROR "missing router: rc ${rc}, ${out}${err}")
endif()

# The desk cannot be started: the launcher says so and fails instead of spinning.
execute_process(COMMAND ${CMAKE_COMMAND} -E env KVDESK_EXE=${WORK}/no-such-desk ${KVRUN}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "cannot start")
  message(FATAL_ERROR "missing desk: rc ${rc}, ${err}")
endif()
