# kvtool sched recalc over a stored route: the re-route of the hand-worked route (its waits,
# then a window it misses), a window-only method that leaves the route as it was, and --write.
# Included by tests/scenarios/CMakeLists.txt at configure time; the same file is the test's
# script when run with cmake -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kvtool)
    add_test(NAME scenario.kvtool_recalc
      COMMAND ${CMAKE_COMMAND} -DKVTOOL=$<TARGET_FILE:kvtool>
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kvtool_recalc_work -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/support/run_kvtool.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/support/sched_world.cmake)
sched_world("")
# With stored times that are out of date.
sched_route("5;5;5;5" "stops[0].drive_minutes=1\nstops[1].drive_minutes=1\nstops[2].drive_minutes=1\nstops[3].drive_minutes=1\n")

run_kvtool(rc text sched recalc plan.env week.rou R1 --legs legs.csv --option 5)
expect("${rc}" "${text}"
  "  1 S    A         [0-9/]+ 08:30    30       20  [0-9/]+ 09:20  :30E\n  2 S    B         [0-9/]+ 10:05    25       15  [0-9/]+ 10:45  :25E\n  3 S    D         [0-9/]+ 11:45     0        0  [0-9/]+ 11:45  on time\nstatus 0"
  "re-route")

# Arrivals only: the route as stored.
run_kvtool(rc text sched recalc plan.env week.rou R1 --legs legs.csv --option 1)
expect("${rc}" "${text}" "  1 S    A         [0-9/]+ 08:06     0        5  [0-9/]+ 08:11  :54E\n.*status 0" "arrivals only")

# B closing at 10:00: it is missed (755), reached 20 minutes after the last arrival its 15
# minutes of service allow; --write stores the re-routed route.
put(plan.env l "id=B\ntype=CUS\nnode=N3\nroute_class[0].windows[0].open=480\nroute_class[0].windows[0].close=600\n${monday}route_class[0].base_time=15\n")
run_kvtool(rc text sched recalc plan.env week.rou R1 --legs legs.csv --write)
expect("${rc}" "${text}" "  2 S    B         [0-9/]+ 10:05 [^\n]* :20L\n.*written\nstatus 755" "missed window")
run_kvtool(rc text sched times plan.env week.rou R1)
expect("${rc}" "${text}" "  1 S    A         [0-9/]+ [0-9:]+   [0-9/]+ 09:20" "written route")

run_kvtool(rc text sched recalc plan.env week.rou R1 --option 7)
if(rc EQUAL 0 OR NOT text MATCHES "--option is 1 to 5")
  message(FATAL_ERROR "bad option: rc ${rc}\n${text}")
endif()
