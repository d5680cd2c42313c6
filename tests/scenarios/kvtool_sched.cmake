# kvtool sched over a stored route: the allowed arrival intervals of the hand-worked route, its
# legs from a table and over the street network, its stored times, and the refusals (a damaged
# route, a bad table of legs).
# Included by tests/scenarios/CMakeLists.txt at configure time; the same file is the test's
# script when run with cmake -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kvtool)
    add_test(NAME scenario.kvtool_sched
      COMMAND ${CMAKE_COMMAND} -DKVTOOL=$<TARGET_FILE:kvtool>
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kvtool_sched_work -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/support/run_kvtool.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/support/sched_world.cmake)
sched_world("domicile.words[1]=30\n")
sched_route("30;20;15;0" "stops[1].drive_minutes=30\nstops[1].wait_minutes=0\n")

run_kvtool(rc text sched windows plan.env week.rou r1 --legs legs.csv)
expect("${rc}" "${text}" "  0 S    D         0-10080\n  1 S    A         540-700\n  2 S    B         630-705\n  3 S    D         0-10080\nstatus 0" "windows")

run_kvtool(rc text sched legs plan.env week.rou R1 --legs legs.csv)
expect("${rc}" "${text}" "  1 S    A              30     15.0\n  2 S    B              45     22.0\n  3 S    D              60     30.0\ndrive total 135\nstatus 0" "legs from the table")

# Over the street network: A is one mile from D, B one from A, D two from B.
run_kvtool(rc text sched legs plan.env week.rou R1)
expect("${rc}" "${text}" "  1 S    A       +[0-9]+      1.0\n  2 S    B       +[0-9]+      1.0\n  3 S    D       +[0-9]+      2.0\ndrive total [1-9][0-9]*\nstatus 0" "legs over the network")

run_kvtool(rc text sched times plan.env week.rou R1)
expect("${rc}" "${text}" "  0 S    D         [0-9/]+ 08:00   [0-9/]+ 08:30\n  1 S    A         [0-9/]+ 09:00   [0-9/]+ 09:20" "times")

# B an hour behind the domicile (table '1'): its window moves an hour later in the domicile's time.
file(WRITE ${WORK}/zones.txt "EST|EASTERN|-300\nCST|CENTRAL|-360\n")
run_kvtool(rc text ctb put plan.env 1 zones.txt)
expect("${rc}" "${text}" "" "ctb put")
put(plan.env l "id=D\ntype=DOM\nnode=N1\ndomicile.words[1]=30\ntime_zone=EST\n")
put(plan.env l "id=B\ntype=CUS\nnode=N3\ntime_zone=CST\nroute_class[0].windows[0].open=630\nroute_class[0].windows[0].close=720\n${monday}route_class[0].base_time=15\n")
run_kvtool(rc text sched windows plan.env week.rou R1 --legs legs.csv)
expect("${rc}" "${text}" "  2 S    B         690-765\n" "windows across time zones")

# A route whose sequence names one slot twice is refused, never scheduled.
put(week.rou r "id=BAD\ndispatch_date=14002\ndispatch_time=480\nstop_count=2\nsequence[0]=0\nsequence[1]=0\nstops[0].location=D\n")
run_kvtool(rc text sched windows plan.env week.rou BAD)
if(rc EQUAL 0 OR NOT text MATCHES "damaged: a stop slot stands twice")
  message(FATAL_ERROR "damaged route: rc ${rc}\n${text}")
endif()
file(WRITE ${WORK}/bad.csv "D,A,thirty,150\n")
run_kvtool(rc text sched legs plan.env week.rou R1 --legs bad.csv)
if(rc EQUAL 0 OR NOT text MATCHES "line 1: expected from,to,minutes,tenths")
  message(FATAL_ERROR "bad legs: rc ${rc}\n${text}")
endif()
run_kvtool(rc text sched windows plan.env week.rou NONE)
if(rc EQUAL 0 OR NOT text MATCHES "no route NONE")
  message(FATAL_ERROR "missing route: rc ${rc}\n${text}")
endif()

# The environment header's soft-window word (152) and strict-window byte (87) are set from
# outside; a later change of another field keeps them.
put(plan.env g "recalc_soft_windows=1\nwindow_engine_flag=1\n")
put(plan.env g "company=ACME\n")
run_kvtool(rc text rec dump plan.env)
expect("${rc}" "${text}" "environment header\n[^\n]*company = \"ACME[^\n]*\n(.*\n)?  window_engine_flag = 1\n(.*\n)?  recalc_soft_windows = 1\n" "header words")

# A location record too short for its kind is shown as a damaged location (exit 1), and a trip
# from it is a read error, never "no such node".
run_kvtool(rc text kf put plan.env 6C42524F4B454E2020 00 --hex)
expect("${rc}" "${text}" "" "kf put")
run_kvtool(rc text rec dump plan.env)
if(NOT rc EQUAL 1 OR NOT text MATCHES "10 bytes, key \"lBROKEN  \", kind 'l': damaged" OR NOT text MATCHES "1 damaged record")
  message(FATAL_ERROR "rec dump of a short location: rc ${rc}\n${text}")
endif()
run_kvtool(rc text trip plan.env BROKEN A)
if(NOT rc EQUAL 1 OR NOT text MATCHES "read error: location BROKEN cannot be read")
  message(FATAL_ERROR "trip from a damaged location: rc ${rc}\n${text}")
endif()
