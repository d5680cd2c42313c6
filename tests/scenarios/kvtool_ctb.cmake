# kvtool ctb and loc: code tables written as fixture lines come back as they were written,
# refused lines change nothing, and loc attach ties locations to their nearest nodes.
# Included by tests/scenarios/CMakeLists.txt at configure time; the same file is the test's
# script when run with cmake -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kvtool)
    add_test(NAME scenario.kvtool_ctb
      COMMAND ${CMAKE_COMMAND} -DKVTOOL=$<TARGET_FILE:kvtool>
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kvtool_ctb_work -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/support/run_kvtool.cmake)

function(must_succeed)
  run_kvtool(rc text ${ARGN})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${rc} ${text}")
  endif()
  set(text "${text}" PARENT_SCOPE)
endfunction()

must_succeed(kf create T.ENV --page-size 1536)
file(WRITE ${WORK}/zones.txt "# code|description|minutes\nest|eastern|-300\nCST|CENTRAL|-360\nMST\n")
file(WRITE ${WORK}/trailers.txt "T48|48 FOOT|40000|2800|240|5|1|1|X\n")
must_succeed(ctb put T.ENV 1 zones.txt)
must_succeed(ctb put T.ENV 2 trailers.txt)
must_succeed(ctb dump T.ENV 1)
set(want "# table 1, time zones: code|description|minutes\nCST|CENTRAL|-360\nEST|EASTERN|-300\nMST||0\n")
if(NOT text STREQUAL want)
  message(FATAL_ERROR "ctb dump 1 gave:\n${text}")
endif()
must_succeed(ctb dump T.ENV 2)
if(NOT text MATCHES "T48\\|48 FOOT\\|40000\\|2800\\|240\\|5\\|1\\|1\\|X\\|0\\|0\\|0\\|0\\|0\\|0\\|\\|1\\|\\|100\\|")
  message(FATAL_ERROR "ctb dump 2 gave:\n${text}")
endif()

# Refused lines: the table stays as it was.
set(cases
  "EST\nEST\n|given twice"
  "XYZ|x|2000\n|minutes takes a number from -1440 to 1440"
  "|blank\n|the key is blank"
  "ABCD|x\n|code is longer than 3"
  "A|b|1|extra\n|more fields")
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar REVERSE)
  string(SUBSTRING "${case}" 0 ${bar} lines)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${case}" ${from} -1 say)
  string(REPLACE "\\n" "\n" lines "${lines}")
  file(WRITE ${WORK}/bad.txt "${lines}")
  run_kvtool(rc text ctb put T.ENV 1 bad.txt)
  string(FIND "${text}" "${say}" at)
  if(NOT rc EQUAL 1 OR at LESS 0)
    message(FATAL_ERROR "ctb put of \"${lines}\": ${rc} \"${text}\" does not say \"${say}\"")
  endif()
endforeach()
must_succeed(ctb dump T.ENV 1)
if(NOT text STREQUAL want)
  message(FATAL_ERROR "a refused put changed table 1:\n${text}")
endif()
run_kvtool(rc text ctb dump T.ENV 9)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "ctb dump of table 9 was not refused")
endif()

# Damaged time-zone tables written byte by byte: every stored entry is shown, the damage is
# warned of and the status is 1. An entry: code, 20 blanks of description, a spare blank and
# the minutes (-300, D4FE).
must_succeed(kf create D.ENV --page-size 1536)
set(blanks "")
foreach(i RANGE 20)
  string(APPEND blanks "20")
endforeach()
set(est "455354${blanks}D4FE")
set(cst "435354${blanks}D4FE")
set(blank "202020${blanks}D4FE")
cmake_policy(SET CMP0007 NEW)  # the blank key's code is an empty field
set(cases
  "0200${est}${cst}|entry 2 is out of key order|EST|CST"
  "0200${cst}${cst}|entry 2 repeats the key before it|CST|CST"
  "0200${blank}${cst}|entry 1 has a blank key||CST"
  "0900${cst}${est}|its count 9 is more than the 2 entries|CST|EST")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 data)
  list(GET parts 1 say)
  list(GET parts 2 first)
  list(GET parts 3 second)
  must_succeed(kf put D.ENV 7431 ${data} --hex)
  run_kvtool(rc text ctb dump D.ENV 1)
  string(FIND "${text}" "table 1 is damaged: ${say}" at)
  if(NOT rc EQUAL 1 OR at LESS 0 OR NOT text MATCHES "\n${first}\\|[^\n]*\n${second}\\|")
    message(FATAL_ERROR "ctb dump of a damaged table (${say}): ${rc}\n${text}")
  endif()
endforeach()
must_succeed(kf put D.ENV 7431 0200${cst}${est} --hex)
must_succeed(ctb dump D.ENV 1)

# The location (2 characters) tied to the node (2 characters) in T.ENV, as rec dump shows it.
function(expect_attached location node)
  run_kvtool(rc text rec dump T.ENV)
  string(FIND "${text}" "key \"l${location} " at)
  string(SUBSTRING "${text}" ${at} 700 record)
  string(FIND "${record}" "node = \"${node}      \"" hit)
  if(at LESS 0 OR hit LESS 0)
    message(FATAL_ERROR "${location} is not attached to ${node}:\n${text}")
  endif()
endfunction()

# loc attach: the nearer of two nodes, and nothing for a location without coordinates, even
# with a node in reach of 0,0.
file(WRITE ${WORK}/net.csv "N,NA,41.8800,-87.6300\nN,NB,41.9800,-87.6300\nL,NA,NB,7.0,30\nN,NC,1.0000,1.0000\nN,ND,1.1000,1.0000\nL,NC,ND,7.0,30\n")
must_succeed(net import T.ENV net.csv)
file(WRITE ${WORK}/l1.txt "id=L1\nlongitude=876300\nlatitude=419700\n")
file(WRITE ${WORK}/l2.txt "id=L2\n")
must_succeed(rec put T.ENV l l1.txt)
must_succeed(rec put T.ENV l l2.txt)
must_succeed(loc attach T.ENV)
if(NOT text MATCHES "^1 location attached")
  message(FATAL_ERROR "loc attach said: ${text}")
endif()
expect_attached(L1 NB)

# A location record that cannot be read, before the others: attach goes on past it, ties the
# later locations, names it and exits with 1.
must_succeed(kf put T.ENV 6C4130202020202020 21 --hex)
file(WRITE ${WORK}/l3.txt "id=L3\nlongitude=876300\nlatitude=418900\n")
must_succeed(rec put T.ENV l l3.txt)
run_kvtool(rc text loc attach T.ENV)
if(NOT rc EQUAL 1 OR NOT text MATCHES "1 location attached" OR NOT text MATCHES "1 unreadable location record passed over, the first A0")
  message(FATAL_ERROR "loc attach over a damaged record: ${rc} ${text}")
endif()
expect_attached(L3 NA)
