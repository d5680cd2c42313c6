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

function(expect rc text pattern what)
  if(NOT rc EQUAL 0 OR NOT text MATCHES "${pattern}" OR text MATCHES "Sanitizer|runtime error")
    message(FATAL_ERROR "${what}: rc ${rc}, expected '${pattern}'\n${text}")
  endif()
endfunction()
function(put file kind content)
  file(WRITE ${WORK}/${kind}.txt "${content}")
  run_kvtool(rc text rec put ${file} ${kind} ${kind}.txt)
  expect("${rc}" "${text}" "" "rec put ${kind}")
endfunction()

file(WRITE ${WORK}/net.csv "N,N1,41.10,-87.5\nN,N2,41.11,-87.5\nN,N3,41.12,-87.5\nL,N1,N2,1,30\nL,N2,N3,1,30\n")
run_kvtool(rc text net import plan.env net.csv)
expect("${rc}" "${text}" "3 nodes" "net import")

set(monday "route_class[0].windows[0].days[0]=251\n")
put(plan.env l "id=D\ntype=DOM\nnode=N1\n")
put(plan.env l "id=A\ntype=CUS\nnode=N2\nroute_class[0].windows[0].open=540\nroute_class[0].windows[0].close=720\n${monday}route_class[0].base_time=20\n")
put(plan.env l "id=B\ntype=CUS\nnode=N3\nroute_class[0].windows[0].open=630\nroute_class[0].windows[0].close=720\n${monday}route_class[0].base_time=15\n")

# Dispatched Monday 08:00 (day 14002), D -> A -> B -> D, with stored times that are out of date.
set(route "id=R1\ndispatch_date=14002\ndispatch_time=480\nstop_count=4\n")
set(locations D A B D)
foreach(i 0 1 2 3)
  list(GET locations ${i} loc)
  string(APPEND route "sequence[${i}]=${i}\nstops[${i}].location=${loc}\nstops[${i}].stop_minutes=5\nstops[${i}].drive_minutes=1\n")
endforeach()
put(week.rou r "${route}")

file(WRITE ${WORK}/legs.csv "D,A,30,150\nA,B,45,220\nD,B,60,300\n")
run_kvtool(rc text sched recalc plan.env week.rou R1 --legs legs.csv --option 5)
expect("${rc}" "${text}"
  "  1 S    A         [0-9/]+ 08:30    30       20  [0-9/]+ 09:20\n  2 S    B         [0-9/]+ 10:05    25       15  [0-9/]+ 10:45\n  3 S    D         [0-9/]+ 11:45     0        0  [0-9/]+ 11:45\nstatus 0"
  "re-route")

# Arrivals only: the route as stored.
run_kvtool(rc text sched recalc plan.env week.rou R1 --legs legs.csv --option 1)
expect("${rc}" "${text}" "  1 S    A         [0-9/]+ 08:06     0        5  [0-9/]+ 08:11\n.*status 0" "arrivals only")

# B closing at 10:00: it is missed (755); --write stores the re-routed route.
put(plan.env l "id=B\ntype=CUS\nnode=N3\nroute_class[0].windows[0].open=480\nroute_class[0].windows[0].close=600\n${monday}route_class[0].base_time=15\n")
run_kvtool(rc text sched recalc plan.env week.rou R1 --legs legs.csv --write)
expect("${rc}" "${text}" "written\nstatus 755" "missed window")
run_kvtool(rc text sched times plan.env week.rou R1)
expect("${rc}" "${text}" "  1 S    A         [0-9/]+ [0-9:]+   [0-9/]+ 09:20" "written route")

run_kvtool(rc text sched recalc plan.env week.rou R1 --option 7)
if(rc EQUAL 0 OR NOT text MATCHES "--option is 1 to 5")
  message(FATAL_ERROR "bad option: rc ${rc}\n${text}")
endif()
