# For the kvtool sched scenarios (cmake -P, after run_kvtool.cmake): the hand-worked route's
# world. Three nodes a mile apart; the domicile D at N1, A at N2 open Monday 09:00-12:00 with 20
# minutes, B at N3 open Monday 10:30-12:00 with 15; a table of legs; route R1 dispatched Monday
# 08:00 (day 14002), D -> A -> B -> D.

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

set(monday "route_class[0].windows[0].days[0]=251\n")

# plan.env with the network and the three locations; `domicile` adds fields to D's record.
function(sched_world domicile)
  file(WRITE ${WORK}/net.csv "N,N1,41.10,-87.5\nN,N2,41.11,-87.5\nN,N3,41.12,-87.5\nL,N1,N2,1,30\nL,N2,N3,1,30\n")
  run_kvtool(rc text net import plan.env net.csv)
  expect("${rc}" "${text}" "3 nodes" "net import")
  put(plan.env l "id=D\ntype=DOM\nnode=N1\n${domicile}")
  put(plan.env l "id=A\ntype=CUS\nnode=N2\nroute_class[0].windows[0].open=540\nroute_class[0].windows[0].close=720\n${monday}route_class[0].base_time=20\n")
  put(plan.env l "id=B\ntype=CUS\nnode=N3\nroute_class[0].windows[0].open=630\nroute_class[0].windows[0].close=720\n${monday}route_class[0].base_time=15\n")
  file(WRITE ${WORK}/legs.csv "# from,to,minutes,tenths\nD,A,30,150\nA,B,45,220\nD,B,60,300\n")
endfunction()

# R1 into week.rou: the stored stop minutes of D, A, B and D, and `extra` fields as they stand.
function(sched_route minutes extra)
  set(route "id=R1\ndispatch_date=14002\ndispatch_time=480\nstop_count=4\n")
  set(locations D A B D)
  foreach(i 0 1 2 3)
    list(GET locations ${i} loc)
    list(GET minutes ${i} m)
    string(APPEND route "sequence[${i}]=${i}\nstops[${i}].location=${loc}\nstops[${i}].stop_minutes=${m}\n")
  endforeach()
  put(week.rou r "${route}${extra}")
endfunction()
