# kvtool kf and rec over bad arguments and hostile files: each ends with exit status 1 and a
# message that says what is wrong, never a crash or a silent success.
# Included by tests/scenarios/CMakeLists.txt at configure time; the same file is the test's
# script when run with cmake -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kvtool)
    add_test(NAME scenario.kvtool_kf
      COMMAND ${CMAKE_COMMAND} -DKVTOOL=$<TARGET_FILE:kvtool>
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kvtool_kf_work -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/SUB)

include(${CMAKE_CURRENT_LIST_DIR}/support/run_kvtool.cmake)

run_kvtool(rc text kf create GOOD.KF --page-size 512)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kf create: ${rc} ${text}")
endif()
run_kvtool(rc text kf put GOOD.KF KEY1 data)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kf put: ${rc} ${text}")
endif()
file(WRITE ${WORK}/JUNK.KF "this is no keyed file, only text that runs on and on for a while")

# arguments separated by ; | what the message must say
set(cases
  "kf,create,NEW.KF,--page-size,4294968320|bad page size 4294968320"
  "kf,create,NEW.KF,--growth,65|page size must be"
  "kf,create,NEW.KF,--growth,1x|bad growth"
  "kf,put,GOOD.KF,KEY2,--file,SUB|SUB is a directory"
  "kf,put,GOOD.KF,KEY2,--file,MISSING|cannot read MISSING"
  "kf,put,GOOD.KF,0xZZ|bad hex key"
  "kf,put,GOOD.KF,0123456789012345678901234567890123|key must be 1 to 32 bytes"
  "kf,get,GOOD.KF,NOPE|no record with key NOPE"
  "kf,erase,GOOD.KF,NOPE|no record with key NOPE"
  "kf,dump,JUNK.KF|cannot open keyed file JUNK.KF"
  "kf,put,JUNK.KF,KEY|cannot open keyed file JUNK.KF"
  "kf,check,JUNK.KF|format version"
  "kf,check,SUB|not a regular file"
  "kf,check,MISSING|no such file"
  "kf,frob,GOOD.KF|unknown command kf frob"
  "rec,dump,JUNK.KF|cannot open keyed file"
  "rec,put,NEW.ENV,q|no field layout"
  "rec,put,NEW.ENV,l,SUB|SUB is a directory"
  "rec,put,NEW.ENV,l,MISSING|cannot read MISSING")

foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar REVERSE)
  string(SUBSTRING "${case}" 0 ${bar} words)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${case}" ${from} -1 want)
  string(REPLACE "," ";" args "${words}")
  run_kvtool(rc text ${args})
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "${words}: exit status ${rc}, not 1: ${text}")
  endif()
  string(FIND "${text}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${words}: message \"${text}\" does not say \"${want}\"")
  endif()
endforeach()

# Nothing above changed the good file or made the new ones.
run_kvtool(rc text kf dump GOOD.KF)
if(NOT rc EQUAL 0 OR NOT text MATCHES "KEY1 8\n1 records")
  message(FATAL_ERROR "GOOD.KF changed: ${text}")
endif()
foreach(f NEW.KF NEW.ENV)
  if(EXISTS ${WORK}/${f})
    message(FATAL_ERROR "${f} was made by a refused command")
  endif()
endforeach()

# A short key finds its record as the desk pads IDs with blanks; the exact key comes first.
run_kvtool(rc text kf create PAD.KF)
run_kvtool(rc text kf put PAD.KF "lDEPOT   " padded)
run_kvtool(rc text kf put PAD.KF "lDEPOTX  " other)
run_kvtool(rc text kf get PAD.KF lDEPOT)
if(NOT rc EQUAL 0 OR NOT text STREQUAL "lDEPOT   padded")
  message(FATAL_ERROR "kf get of a short key: ${rc} ${text}")
endif()
run_kvtool(rc text kf put PAD.KF lDEPOT exact)
run_kvtool(rc text kf get PAD.KF lDEPOT)
if(NOT rc EQUAL 0 OR NOT text STREQUAL "lDEPOTexact")
  message(FATAL_ERROR "kf get of an exact key: ${rc} ${text}")
endif()
run_kvtool(rc text kf erase PAD.KF lDEPOT)
run_kvtool(rc text kf erase PAD.KF lDEPOT)
run_kvtool(rc2 text2 kf erase PAD.KF lDEPOT)
run_kvtool(rc3 dump kf dump PAD.KF)
if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 1 OR NOT text2 MATCHES "no record with key lDEPOT"
   OR NOT dump MATCHES "^lDEPOTX   14\n1 records")
  message(FATAL_ERROR "kf erase of a short key: ${rc} ${rc2} ${text2}\n${dump}")
endif()

# rec dump shows what differs from a new record of the kind; --all shows every field.
file(WRITE ${WORK}/loc.txt "id=DEPOT\ncity=Springfield\n")
run_kvtool(rc text rec put LOC.ENV l loc.txt)
run_kvtool(rc short rec dump LOC.ENV)
run_kvtool(rc2 all rec dump LOC.ENV --all)
string(REGEX MATCHALL "\n" short_lines "${short}")
string(REGEX MATCHALL "\n" all_lines "${all}")
list(LENGTH short_lines n_short)
list(LENGTH all_lines n_all)
if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT short MATCHES "city = \"Springfield" OR NOT all MATCHES "city = \"Springfield"
   OR NOT short MATCHES "more fields as a new record has them" OR n_short GREATER 12 OR n_all LESS 100)
  message(FATAL_ERROR "rec dump: ${n_short} lines, --all ${n_all}:\n${short}")
endif()
