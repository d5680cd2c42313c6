# kvtool net import over hostile CSV files: each is refused with its line and reason, nothing
# crashes; a good network then builds a matrix and gives a trip.
# Included by tests/scenarios/CMakeLists.txt at configure time; the same file is the test's
# script when run with cmake -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kvtool)
    add_test(NAME scenario.kvtool_net
      COMMAND ${CMAKE_COMMAND} -DKVTOOL=$<TARGET_FILE:kvtool>
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kvtool_net_work -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/support/run_kvtool.cmake)

set(two "N,A,41.1,-87.5\nN,B,41.2,-87.5\n")
set(eight "N,A,41,-87\n")
foreach(i RANGE 1 8)
  string(APPEND eight "N,B${i},41.${i},-87\nL,A,B${i},1,30\n")
endforeach()
string(ASCII 1 ctrl)

# CSV text | what the message must say
set(cases
  "X,1,2|:1: lines start with N or L"
  ",,,|:1: lines start with N or L"
  "N|:1: expected N,id"
  "N,TOOLONGID,1,2|:1: expected N,id"
  "N,A,1,2x|:1: expected N,id"
  "N,A,nan,2|:1: expected N,id"
  "N,A,91,0|:1: coordinate out of range"
  "N,A${ctrl},1,2|:1: control character"
  "N,A,1,2\nN,a,1,2|:2: node given twice"
  "${two}L,A|:3: expected L"
  "${two}L,A,B,3276.8,30|:3: expected L"
  "${two}L,A,B,-1,30|:3: expected L"
  "${two}L,A,B,1,0|:3: speed must be"
  "${two}L,A,B,1,C|:3: speed must be"
  "${two}L,A,B,1,30,X|:3: road type"
  "${two}L,A,B,1,30,,300.01|:3: toll"
  "${two}L,A,Q,1,30|:3: link between unknown nodes"
  "${two}L,A,A,1,30|:3: a node cannot link to itself"
  "${two}L,A,B,1,30\nL,B,A,1,30,O|:4: link given twice"
  "${eight}|:17: link given twice or node A")

set(n 0)
foreach(case IN LISTS cases)
  math(EXPR n "${n} + 1")
  string(FIND "${case}" "|" bar REVERSE)
  string(SUBSTRING "${case}" 0 ${bar} csv)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${case}" ${from} -1 want)
  file(WRITE ${WORK}/bad${n}.csv "${csv}\n")
  run_kvtool(rc text net import bad${n}.env bad${n}.csv)
  string(FIND "${text}" "${want}" at)
  if(rc EQUAL 0 OR at LESS 0 OR text MATCHES "Sanitizer|runtime error")
    message(FATAL_ERROR "case ${n}: rc ${rc}, expected a message with '${want}'\n${text}")
  endif()
endforeach()

# A good network: comments, blank lines and CR line ends are fine.
file(WRITE ${WORK}/good.csv "# demo\r\n${two}\r\n  \r\nN,C,41.3,-87.5\nL,A,B,7,30\nL,B,C,7,2,O\n")
run_kvtool(rc text net import good.env good.csv)
if(NOT rc EQUAL 0 OR NOT text MATCHES "3 nodes, 2 links")
  message(FATAL_ERROR "good import: rc ${rc}\n${text}")
endif()
# Importing again would write the nodes over: refused, nothing written.
run_kvtool(rc text net import good.env good.csv)
if(rc EQUAL 0 OR NOT text MATCHES "already in")
  message(FATAL_ERROR "second import: rc ${rc}\n${text}")
endif()
run_kvtool(rc text mtx build good.env F 2)
if(NOT rc EQUAL 0 OR NOT text MATCHES "rows 3")
  message(FATAL_ERROR "mtx build: rc ${rc}\n${text}")
endif()
# One node's row by its ID; a node the matrix does not hold is an error, not an empty dump.
run_kvtool(rc text mtx dump good.MTX B)
if(NOT rc EQUAL 0 OR NOT text MATCHES "row [0-9]+ from B       \n  to A ")
  message(FATAL_ERROR "mtx dump of B: rc ${rc}\n${text}")
endif()
run_kvtool(rc text mtx dump good.MTX NOSUCH)
if(NOT rc EQUAL 1 OR NOT text MATCHES "no node NOSUCH in good.MTX" OR text MATCHES "barrier pairs")
  message(FATAL_ERROR "mtx dump of a missing node: rc ${rc}\n${text}")
endif()
run_kvtool(rc text trip good.env A C)
if(NOT rc EQUAL 0 OR NOT text MATCHES "always through the nodes +distance 14.0")
  message(FATAL_ERROR "trip: rc ${rc}\n${text}")
endif()
# C reaches nothing: its only link is B's one-way street into it.
run_kvtool(rc text trip good.env C A)
if(NOT rc EQUAL 0 OR NOT text MATCHES "unreachable")
  message(FATAL_ERROR "trip back: rc ${rc}\n${text}")
endif()
file(WRITE ${WORK}/junk.mtx "not a matrix")
run_kvtool(rc text mtx dump junk.mtx)
if(rc EQUAL 0 OR NOT text MATCHES "not a usable travel matrix")
  message(FATAL_ERROR "mtx dump of junk: rc ${rc}\n${text}")
endif()
