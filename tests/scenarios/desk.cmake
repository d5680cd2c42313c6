# Desk scenarios: the real kvdesk on the headless display, driven by scripts of keys and clicks,
# its screen read back from text dumps. Included by tests/scenarios/CMakeLists.txt at configure
# time; the same file is the test's script when run with cmake -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kvdesk AND TARGET kvtool)
    foreach(case fresh pulldowns resume resume_note map_resume files no_library version screens params help timezones
                 locations bad_script bad_stack decline unopenable route_orders route_map)
      add_test(NAME scenario.desk.${case}
        COMMAND ${CMAKE_COMMAND} -DCASE=${case} -DDESK=$<TARGET_FILE:kvdesk>
          -DKVTOOL=$<TARGET_FILE:kvtool> -DPROGDATA=${KV_PROGDATA_DIR}
          -DSCRIPTS=${CMAKE_CURRENT_LIST_DIR}/desk -DSOURCE=${PROJECT_SOURCE_DIR}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/desk_${case}
          -P ${CMAKE_CURRENT_LIST_FILE})
      set_tests_properties(scenario.desk.${case} PROPERTIES TIMEOUT 120)
    endforeach()
    if(TARGET kvrun)
      add_test(NAME scenario.desk.launcher
        COMMAND ${CMAKE_COMMAND} -DCASE=launcher -DDESK=$<TARGET_FILE:kvdesk>
          -DKVRUN=$<TARGET_FILE:kvrun> -DKVTOOL=$<TARGET_FILE:kvtool> -DPROGDATA=${KV_PROGDATA_DIR}
          -DSCRIPTS=${CMAKE_CURRENT_LIST_DIR}/desk -DSOURCE=${PROJECT_SOURCE_DIR}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/desk_launcher
          -P ${CMAKE_CURRENT_LIST_FILE})
      set_tests_properties(scenario.desk.launcher PROPERTIES TIMEOUT 120)
    endif()
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/c ${WORK}/out)

include(${CMAKE_CURRENT_LIST_DIR}/support/desk_steps.cmake)

# The record "xgrenv" of C:\KVENV.GRF in hex must be 200 bytes with the environment name DEMO
# at offset 90; kept in grenv_<tag>.
function(expect_grenv tag)
  # "xgrenv" in hex, as the tool takes the key with --hex.
  execute_process(COMMAND ${KVTOOL} kf get ${WORK}/c/KVENV.GRF 786772656E76 --hex
    RESULT_VARIABLE got OUTPUT_VARIABLE record ERROR_VARIABLE why)
  string(STRIP "${record}" record)
  string(LENGTH "${record}" n)
  if(NOT got EQUAL 0 OR NOT n EQUAL 400)
    message(FATAL_ERROR "${CASE}: KVENV.GRF has no 200-byte xgrenv record (${got}, ${n}): ${why}")
  endif()
  string(SUBSTRING "${record}" 0 12 key)
  string(SUBSTRING "${record}" 180 16 name)
  if(NOT key STREQUAL "786772656E76" OR NOT name STREQUAL "44454D4F20202020")
    message(FATAL_ERROR "${CASE}: the xgrenv record does not remember DEMO: ${record}")
  endif()
  set(grenv_${tag} "${record}" PARENT_SCOPE)
endfunction()

set(OUT ${WORK}/out)
# The title's first message, as the catalogue has it.
file(STRINGS ${SOURCE}/data/kvdef/messages.txt title3 REGEX "^0003 ")
string(SUBSTRING "${title3}" 5 -1 title3)
set(bar_titles "Display  Map  Environment  Network  Location  Order  Route  Operations")

if(CASE STREQUAL "fresh")
  # No environment anywhere: the splash, the file box, a new DEMO.ENV, the main loop, Exit.
  run_desk(fresh.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(splash "Version    10.0" "Release  09/29/95" "Copyright (C) 1995" "Press any key to continue...")
  expect_screen(filebox "Select an Environment File")
  expect_screen(create "C:\\DEMO.ENV does not exist...Create new file?")
  expect_screen(main " ${title3} " "${bar_titles}" " Env:DEMO      Rou:          Ord:   " "Scale:")
  expect_screen(exit " Exit to DOS? ")
  expect_screen(stays "${bar_titles}")
  expect_not_screen(stays " Exit to DOS? ")
  if(NOT EXISTS ${WORK}/c/DEMO.ENV OR NOT EXISTS ${WORK}/c/KVENV.GRF)
    message(FATAL_ERROR "fresh: DEMO.ENV and KVENV.GRF were not both created")
  endif()
  # The graphics environment file holds its one record, which remembers the environment.
  expect_grenv(first)
  # The next fresh start takes the remembered environment without asking.
  run_desk(again.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(again " Env:DEMO  " "${bar_titles}")
  expect_not_screen(again "Select an Environment File")
  # ...from the same file, whose record it kept.
  expect_grenv(second)
  if(NOT grenv_first STREQUAL grenv_second)
    message(FATAL_ERROR "fresh: the second start changed the graphics environment record\n"
      "${grenv_first}\n${grenv_second}")
  endif()

elseif(CASE STREQUAL "pulldowns")
  run_desk(pulldowns.txt ${PROGDATA})
  expect_rc(99)
  set(firsts "Current Settings" "File           " "Trailer Types" "Travel Path   >"
      "Connect to Network" "Zone Information" "Locate Truck" "Export to DBF")
  set(n 0)
  foreach(first IN LISTS firsts)
    math(EXPR n "${n} + 1")
    expect_screen(open${n} "${first}")
    expect_screen(closed${n} "${bar_titles}")
    expect_not_screen(closed${n} "${first}")
  endforeach()
  expect_screen(not_available "This function is not available in this version")
  expect_screen(no_orders "No order file is open")
  expect_screen(zoom " ZOOM IN...Click Left Mouse Button to Zoom In")
  expect_screen(zoomed "Scale:804.2")
  # Reset goes back to the view the environment came up with.
  expect_screen(reset "${bar_titles}" "Scale:2973.5")
  expect_not_screen(reset "not available")
  # Default Settings > Colors opens the colour dialog over the environment's own colours.
  expect_screen(colors " Color Selection " "Geography" "Menus/Dialog Boxes")
  expect_not_screen(colors "not available")
  expect_screen(colors_closed "${bar_titles}")
  expect_not_screen(colors_closed " Color Selection ")

elseif(CASE STREQUAL "screens")
  run_desk(screens.txt ${PROGDATA})
  expect_rc(99)
  set(titles " Environment Parameters " " Graphics Parameters " "Environment Display Settings"
      " Build Travel Matrix ")
  set(lines "Use Metric System?" "Display Graphics  ON" "Route Stops" "Full or Condensed Matrix")
  set(n 0)
  foreach(shot env_params graphics display matrix)
    list(GET titles ${n} title)
    list(GET lines ${n} line)
    math(EXPR n "${n} + 1")
    expect_screen(${shot} "${title}" "${line}")
    expect_not_screen(${shot} "not available")
    expect_screen(${shot}_closed "${bar_titles}")
    expect_not_screen(${shot}_closed "${title}" "${line}")
  endforeach()
  expect_not_screen(graphics_off " Graphics Parameters ")
  # The map-on word of the graphics environment record is 0 now, the rest of it as it was.
  expect_grenv(off)
  string(SUBSTRING "${grenv_off}" 16 4 map_on)
  if(NOT map_on STREQUAL "0000")
    message(FATAL_ERROR "screens: the map is still on in the graphics environment record: ${grenv_off}")
  endif()

elseif(CASE STREQUAL "params")
  # Changed parameters are in DEMO.ENV's header, hold at once and after a restart.
  run_desk(params.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(params_edited "ACME FREIGHT" "Use Metric System?  Yes")
  # Metric from now on: the status line's scale is in kilometres at once.
  expect_screen(params_saved "${bar_titles}" "Scale:3600.0")
  expect_not_screen(params_saved " Environment Parameters ")
  execute_process(COMMAND ${KVTOOL} kf get ${WORK}/c/DEMO.ENV 67 --hex
    RESULT_VARIABLE got OUTPUT_VARIABLE header ERROR_VARIABLE why)
  string(STRIP "${header}" header)
  if(NOT got EQUAL 0)
    message(FATAL_ERROR "params: DEMO.ENV has no header: ${why}")
  endif()
  # The company name at offset 8, the unit byte (1 kilometres) at offset 41.
  string(SUBSTRING "${header}" 16 24 company)
  string(SUBSTRING "${header}" 82 2 units)
  if(NOT company STREQUAL "41434D452046524549474854")
    message(FATAL_ERROR "params: the company name was not saved: ${header}")
  endif()
  if(NOT units STREQUAL "01")
    message(FATAL_ERROR "params: the metric system was not saved: ${header}")
  endif()
  run_desk(params_again.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(params_again " Environment Parameters " "ACME FREIGHT" "Use Metric System?  Yes")

elseif(CASE STREQUAL "help")
  run_desk(help.txt ${PROGDATA})
  expect_rc(99)
  # The help window covers the form, and Esc gives the form back.
  expect_screen(form_help "Environment Parameters" "Settings of the current environment.")
  expect_not_screen(form_help "Name length may be up to 32")
  expect_screen(form_again " Environment Parameters " "Name length may be up to 32")
  expect_not_screen(form_again "Settings of the current environment.")
  expect_screen(menu_help "Default Display Settings" "which layers and labels the map shows.")
  expect_screen(menu_again " Default Display Settings " " Location Type Colors ")
  expect_not_screen(menu_again "which layers and labels the map shows.")
  expect_screen(pulldown_f1 "Loc Zone Compatibility")
  expect_not_screen(pulldown_f1 "Settings of the current environment.")

elseif(CASE STREQUAL "timezones")
  # A time zone added in its table window is in DEMO.ENV, and shows again after a restart.
  run_desk(timezones.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(timezones_edited " Time Zones " "EASTERN")
  execute_process(COMMAND ${KVTOOL} ctb dump ${WORK}/c/DEMO.ENV 1
    RESULT_VARIABLE got OUTPUT_VARIABLE table ERROR_VARIABLE why)
  string(FIND "${table}" "\nEST|EASTERN|-300\n" at)
  if(NOT got EQUAL 0 OR at LESS 0)
    message(FATAL_ERROR "timezones: DEMO.ENV does not hold EST: ${table} ${why}")
  endif()
  run_desk(timezones_again.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(timezones_again " Time Zones " "EST     EASTERN" "-5:00")
elseif(CASE STREQUAL "locations")
  # A location added with two windows typed out of order keeps them sorted, on screen and on disk.
  run_desk(locations.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(loc_windows_typed "14:00 17:00   X   X   X   X   X" "08:00 12:00   X   X   X   X   X")
  expect_screen(loc_list "CUST1    CUS  ACME FOODS")
  expect_screen(loc_windows_again "Location ID CUST1")
  file(READ ${OUT}/loc_windows_again.txt again)
  string(FIND "${again}" "08:00 12:00" early)
  string(FIND "${again}" "14:00 17:00" late)
  if(early LESS 0 OR late LESS early)
    message(FATAL_ERROR "locations: the windows are not shown in order:\n${again}")
  endif()
  execute_process(COMMAND ${KVTOOL} rec dump ${WORK}/c/DEMO.ENV OUTPUT_VARIABLE dump RESULT_VARIABLE got)
  foreach(text "route_class[0].windows[0].open = 480" "route_class[0].windows[0].close = 720"
               "route_class[0].windows[1].open = 840" "route_class[0].windows[1].close = 1020")
    string(FIND "${dump}" "${text}" at)
    if(NOT got EQUAL 0 OR at LESS 0)
      message(FATAL_ERROR "locations: DEMO.ENV lacks ${text}:\n${dump}")
    endif()
  endforeach()
  # Set over three marked locations, then Copy of the three to NEW.ENV with delete.
  foreach(id A1 A2 A3)
    file(WRITE ${WORK}/${id}.txt "id=${id}\n")
    execute_process(COMMAND ${KVTOOL} rec put ${WORK}/c/DEMO.ENV l ${WORK}/${id}.txt RESULT_VARIABLE got)
  endforeach()
  run_desk(locations_bulk.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(loc_set "A1       MKT" "A2       MKT" "A3       MKT" "CUST1    CUS")
  expect_screen(loc_copied "Number Of Records Copied      3")
  expect_screen(loc_after_copy "CUST1    CUS")
  expect_not_screen(loc_after_copy "A1       MKT")
  execute_process(COMMAND ${KVTOOL} rec dump ${WORK}/c/NEW.ENV OUTPUT_VARIABLE copied RESULT_VARIABLE got_new)
  execute_process(COMMAND ${KVTOOL} rec dump ${WORK}/c/DEMO.ENV OUTPUT_VARIABLE left RESULT_VARIABLE got_left)
  foreach(id A1 A2 A3)
    string(FIND "${copied}" "key \"l${id}      \"" in_new)
    string(FIND "${left}" "key \"l${id}      \"" in_old)
    if(NOT got_new EQUAL 0 OR in_new LESS 0 OR NOT in_old LESS 0)
      message(FATAL_ERROR "locations: ${id} is not moved to NEW.ENV:\n${copied}\n${left}")
    endif()
  endforeach()
  string(REGEX MATCHALL "type = \"MKT\"" mkt "${copied}")
  list(LENGTH mkt n)
  string(FIND "${left}" "key \"lCUST1   \"" cust)
  if(NOT n EQUAL 3 OR cust LESS 0)
    message(FATAL_ERROR "locations: NEW.ENV holds ${n} MKT locations, CUST1 in DEMO.ENV at ${cust}")
  endif()
elseif(CASE STREQUAL "route_orders")
  # The Orders page of a route in the editor: an order added there, both its stops new, is
  # saved with OK as D, A, X, Y, B, D.
  run_desk(route_orders_setup.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(route_file_made "Rou:WEEK1")
  foreach(loc D:DOM A:CUS B:CUS X:CUS Y:CUS)
    string(REPLACE ":" ";" loc "${loc}")
    list(GET loc 0 id)
    list(GET loc 1 type)
    file(WRITE ${WORK}/${id}.txt "id=${id}\ntype=${type}\n")
    execute_process(COMMAND ${KVTOOL} rec put ${WORK}/c/DEMO.ENV l ${WORK}/${id}.txt RESULT_VARIABLE got)
    if(NOT got EQUAL 0)
      message(FATAL_ERROR "route_orders: location ${id} was not written")
    endif()
  endforeach()
  # R1: D, A, B, D with O1 delivered at A and O2 at B.
  set(route "id=R1\nstop_count=4\n")
  set(stops D A B D)
  foreach(i 0 1 2 3)
    list(GET stops ${i} loc)
    string(APPEND route "sequence[${i}]=${i}\nstops[${i}].location=${loc}\n")
  endforeach()
  string(APPEND route "orders[0].order_id=O1\norders[0].pickup_slot=0\norders[0].delivery_slot=1\norders[0].weight=100\n")
  string(APPEND route "orders[1].order_id=O2\norders[1].pickup_slot=0\norders[1].delivery_slot=2\norders[1].weight=100\n")
  file(WRITE ${WORK}/R1.txt "${route}")
  execute_process(COMMAND ${KVTOOL} rec put ${WORK}/c/WEEK1.ROU r ${WORK}/R1.txt RESULT_VARIABLE got ERROR_VARIABLE why)
  if(NOT got EQUAL 0)
    message(FATAL_ERROR "route_orders: R1 was not written: ${why}")
  endif()
  run_desk(route_orders.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(route_list "R1")
  expect_screen(orders_page " Route Order Summary " "DEL O1" "DEL O2")
  expect_screen(order_added "P/U N1" "DEL N1" "#Del:   3  #P/U:   1")
  execute_process(COMMAND ${KVTOOL} rec dump ${WORK}/c/WEEK1.ROU OUTPUT_VARIABLE dump RESULT_VARIABLE got)
  foreach(text "stop_count = 6" "order_id = \"N1        \"" "stops[4].location = \"X       \""
               "stops[5].location = \"Y       \"")
    string(FIND "${dump}" "${text}" at)
    if(NOT got EQUAL 0 OR at LESS 0)
      message(FATAL_ERROR "route_orders: WEEK1.ROU lacks ${text}:\n${dump}")
    endif()
  endforeach()
elseif(CASE STREQUAL "resume")
  # Router Run hands over (exit 72) with the state on the stack; the next start resumes it.
  run_desk(fresh_to_router.txt ${PROGDATA})
  expect_rc(72)
  if(NOT EXISTS ${WORK}/c/KVSTACK.TMP)
    message(FATAL_ERROR "resume: no state stack after the switch")
  endif()
  # The remembered environment must come from the stack, not from KVENV.GRF.
  file(REMOVE ${WORK}/c/KVENV.GRF)
  run_desk(resumed.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(resumed " Env:DEMO  " "${bar_titles}")
  expect_not_screen(resumed "Press any key to continue" "Select an Environment File")

elseif(CASE STREQUAL "resume_note")
  # The router answers through word 214 of its request record: the resumed desk shows that
  # message in a NOTE with OK, between messages 8522 and 8523, and sets the word back to 0.
  run_desk(fresh_to_router.txt ${PROGDATA})
  expect_rc(72)
  string(REPEAT "00" 206 before)
  string(REPEAT "00" 4 after)
  execute_process(COMMAND ${KVTOOL} kf put ${WORK}/c/DEMO.ENV 636f6d7274722020 ${before}bd02${after} --hex
    RESULT_VARIABLE got OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT got EQUAL 0)
    message(FATAL_ERROR "resume_note: the router request was not written: ${o}${e}")
  endif()
  file(STRINGS ${SOURCE}/data/kvdef/messages.txt m8522 REGEX "^8522 ")
  file(STRINGS ${SOURCE}/data/kvdef/messages.txt m0701 REGEX "^0701 ")
  string(SUBSTRING "${m8522}" 5 -1 m8522)
  string(SUBSTRING "${m0701}" 5 -1 m0701)
  run_desk(resumed_note.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(note "NOTE" "${m8522}" "${m0701}")
  expect_screen(resumed " Env:DEMO  " "${bar_titles}")
  execute_process(COMMAND ${KVTOOL} kf get ${WORK}/c/DEMO.ENV 636f6d7274722020 --hex
    RESULT_VARIABLE got OUTPUT_VARIABLE record ERROR_VARIABLE e)
  string(SUBSTRING "${record}" 428 4 word)
  if(NOT got EQUAL 0 OR NOT word STREQUAL "0000")
    message(FATAL_ERROR "resume_note: word 214 of the request was not set back to 0: ${record}${e}")
  endif()

elseif(CASE STREQUAL "decline")
  # No environment chosen: No to the question brings the file box back, Yes ends the desk.
  run_desk(decline.txt ${PROGDATA})
  expect_rc(160)
  expect_screen(question "No environment file is active.  Do you want to exit?")
  expect_screen(filebox_again "Select an Environment File")
  expect_screen(question_again "No environment file is active.  Do you want to exit?")
  string(FIND "${err}" "No Environment file was selected!" at)
  if(at LESS 0)
    message(FATAL_ERROR "decline: fatal message missing: ${out}${err}")
  endif()

elseif(CASE STREQUAL "unopenable")
  # A file of that name that is no environment is never created over: the message, the box again.
  file(WRITE ${WORK}/c/BAD.ENV "not a keyed file at all")
  run_desk(unopenable.txt ${PROGDATA})
  expect_rc(160)
  expect_screen(unable "Unable to open environment file...Possible version conflict")
  expect_screen(filebox_again "Select an Environment File")
  file(READ ${WORK}/c/BAD.ENV kept)
  if(NOT kept STREQUAL "not a keyed file at all")
    message(FATAL_ERROR "unopenable: BAD.ENV was changed")
  endif()

elseif(CASE STREQUAL "route_map")
  # The demo environment with a route of the demo's stops, its times from a dispatch on
  # 05/02/22 at 08:00; Travel Path and Locate Truck from the Route menu over it.
  run_desk(fresh.txt ${PROGDATA})
  expect_rc(99)
  execute_process(COMMAND bash ${SOURCE}/scripts/demo/fill.sh ${KVTOOL} ${WORK}/c/DEMO.ENV
    RESULT_VARIABLE got OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT got EQUAL 0)
    message(FATAL_ERROR "route_map: the demo data was not filled in: ${o}${e}")
  endif()
  set(route "id=R1\ndispatch_date=14002\ndispatch_time=480\nstop_count=5\n")
  set(i 0)
  foreach(stop DEPOT CUST1 CUST2 CUST3 DEPOT)
    string(APPEND route "sequence[${i}]=${i}\nstops[${i}].location=${stop}\nstops[${i}].stop_minutes=15\nstops[${i}].drive_minutes=30\n")
    math(EXPR i "${i} + 1")
  endforeach()
  file(WRITE ${WORK}/route.txt "${route}")
  execute_process(COMMAND ${KVTOOL} rec put ${WORK}/c/DEMO.ROU r ${WORK}/route.txt
    RESULT_VARIABLE got OUTPUT_VARIABLE o ERROR_VARIABLE e)
  execute_process(COMMAND ${KVTOOL} sched times ${WORK}/c/DEMO.ENV ${WORK}/c/DEMO.ROU R1 OUTPUT_VARIABLE times)
  if(NOT got EQUAL 0 OR NOT times MATCHES "1 S    CUST1     05/02/22 09:15   05/02/22 09:30")
    message(FATAL_ERROR "route_map: the route was not stored as meant: ${o}${e}\n${times}")
  endif()
  run_desk(route_map.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(routes " Rou:DEMO  ")
  expect_screen(path_prompt " SHOW TRAVEL PATH...Click on the route you would like to work with")
  # The mode asks again after a route was clicked.
  expect_screen(path_again " SHOW TRAVEL PATH...Click on the route you would like to work with")
  expect_screen(truck_form "Locate Truck" "Date:" "Time:")
  expect_screen(truck_typed "05/02/22" "09:50")
  expect_not_screen(truck "Locate Truck")
  foreach(picture straight path path_off truck_none truck)
    file(SHA256 ${OUT}/${picture}.png ${picture})
  endforeach()
  # The travel path changes the picture and goes again at the second click; the truck's box
  # appears only when a time was given.
  if(straight STREQUAL path OR path STREQUAL path_off)
    message(FATAL_ERROR "route_map: the travel path did not come and go on the map")
  endif()
  if(NOT truck_none STREQUAL path_off OR truck STREQUAL path_off)
    message(FATAL_ERROR "route_map: Locate Truck did not mark the truck, or marked it without a time")
  endif()
elseif(CASE STREQUAL "map_resume")
  # A program switch and the resume keep the map as it was: its view (the scale), the network
  # drawn, the same picture.
  run_desk(fresh.txt ${PROGDATA})
  expect_rc(99)
  execute_process(COMMAND ${KVTOOL} net import ${WORK}/c/DEMO.ENV ${SOURCE}/scripts/demo/network.csv
    RESULT_VARIABLE got OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT got EQUAL 0)
    message(FATAL_ERROR "map_resume: the demo network was not imported: ${o}${e}")
  endif()
  run_desk(map_switch.txt ${PROGDATA})
  expect_rc(72)
  run_desk(map_resumed.txt ${PROGDATA})
  expect_rc(99)
  file(READ ${WORK}/out/map_before.txt before)
  string(REGEX MATCH "Scale:[ 0-9.]+" scale "${before}")
  if(scale STREQUAL "")
    message(FATAL_ERROR "map_resume: no scale on the screen before the switch:\n${before}")
  endif()
  expect_screen(map_after "${scale}" " Env:DEMO  ")
  file(SHA256 ${WORK}/out/map_before.png a)
  file(SHA256 ${WORK}/out/map_after.png b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "map_resume: the map after the resume is not the one before the switch")
  endif()

elseif(CASE STREQUAL "files")
  # Order > File creates NEW.ORD, Route > File WEEK1.ROU, Route > Parameters stores 'L' and
  # 0:15; after the switch to the router and the resume both files are open again and the
  # parameters hold.
  run_desk(files_to_router.txt ${PROGDATA})
  expect_rc(72)
  expect_screen(order_box "Select an Order File")
  expect_screen(order_create "NEW.ORD not found...Create new file?")
  expect_screen(order_chosen "Ord:NEW")
  expect_screen(route_chosen "Rou:WEEK1" "Ord:NEW")
  expect_screen(route_params " Route Parameters " "Round Dispatch Times (E/C/L)       L" "0:15")
  foreach(f NEW.ORD WEEK1.ROU)
    if(NOT EXISTS ${WORK}/c/${f})
      message(FATAL_ERROR "files: ${f} was not created")
    endif()
  endforeach()
  execute_process(COMMAND ${KVTOOL} kf get ${WORK}/c/DEMO.ENV 67 --hex
    RESULT_VARIABLE got OUTPUT_VARIABLE header ERROR_VARIABLE why)
  string(STRIP "${header}" header)
  # Dispatch rounding 'L' at offset 124, its minutes 15 at offset 128.
  string(SUBSTRING "${header}" 248 2 mode)
  string(SUBSTRING "${header}" 256 4 minutes)
  if(NOT got EQUAL 0 OR NOT mode STREQUAL "4C" OR NOT minutes STREQUAL "0F00")
    message(FATAL_ERROR "files: the header does not hold the route parameters: ${header} ${why}")
  endif()
  run_desk(files_resumed.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(order_empty "There are no records of this kind")
  expect_screen(order_list " Order List " "ID          Orig     Dest")
  expect_not_screen(order_list "No order file is open")
  expect_screen(route_params_again " Route Parameters " "Round Dispatch Times (E/C/L)       L" "0:15" "Rou:WEEK1" "Ord:NEW")

elseif(CASE STREQUAL "launcher")
  # kvrun runs the real desk: Router Run hands over (72), kvrun says the router is not installed
  # and starts the desk again, which resumes from the stack; Exit (99) ends kvrun. Each start
  # of the desk plays its own script.
  configure_file(${SCRIPTS}/fresh_to_router.txt ${WORK}/run1.txt @ONLY)
  configure_file(${SCRIPTS}/resumed_notice.txt ${WORK}/run2.txt @ONLY)
  # Before the second start the graphics environment file goes: the environment must come
  # from the stack.
  file(WRITE ${WORK}/desk.sh "#!/bin/sh
n=$(cat ${WORK}/runs 2>/dev/null || echo 0)
n=$((n + 1))
echo $n > ${WORK}/runs
[ $n -gt 1 ] && rm -f ${WORK}/c/KVENV.GRF
KVDESK_SCRIPT=${WORK}/run$n.txt exec ${DESK}
")
  file(CHMOD ${WORK}/desk.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env KVDESK_DISPLAY=headless KVDESK_DRIVE_D=${PROGDATA}
      KVDESK_PATH=D:\\ KVDESK_EXE=${WORK}/desk.sh ${KVRUN}
    WORKING_DIRECTORY ${WORK}/c
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
  expect_rc(0)
  file(READ ${WORK}/runs runs)
  string(STRIP "${runs}" runs)
  if(NOT runs STREQUAL "2")
    message(FATAL_ERROR "launcher: the desk started ${runs} times, expected 2\n${out}\n${err}")
  endif()
  string(FIND "${out}" "The router is not part of this installation." at)
  if(at LESS 0)
    message(FATAL_ERROR "launcher: no notice about the router:\n${out}")
  endif()
  # The resumed desk says so too, in a message box over its main screen.
  expect_screen(notice "The router is not part of this installation." "${bar_titles}")
  expect_screen(resumed " Env:DEMO  " "${bar_titles}")
  expect_not_screen(resumed "Press any key to continue" "Select an Environment File")
  # The resumed desk took its block off: the stack is empty again.
  file(READ ${WORK}/c/KVSTACK.TMP count LIMIT 2 HEX)
  if(NOT count STREQUAL "0000")
    message(FATAL_ERROR "launcher: the stack still counts ${count}")
  endif()

elseif(CASE STREQUAL "no_library")
  file(MAKE_DIRECTORY ${WORK}/empty)
  run_desk(none.txt ${WORK}/empty)
  expect_rc(160)
  string(FIND "${err}" "(4015) KARVEN DEFINITION (KVDEF.LIB) LIBRARY NOT FOUND" at)
  if(at LESS 0)
    message(FATAL_ERROR "no_library: fatal message missing: ${err}")
  endif()

elseif(CASE STREQUAL "bad_stack")
  # A damaged state stack ends this start with 4500 and says where the file went; it is kept,
  # and the next start works.
  file(WRITE ${WORK}/c/KVSTACK.TMP "no stack header, only some text of another program")
  run_desk(none.txt ${PROGDATA})
  expect_rc(160)
  string(FIND "${err}" "(4500) KARVEN INTERNAL STACK ERROR\nThe state stack kvstack.tmp is damaged. It was kept as KVSTACK.001" at)
  if(at LESS 0)
    message(FATAL_ERROR "bad_stack: the message does not say what happened: ${err}")
  endif()
  file(READ ${WORK}/c/KVSTACK.001 kept)
  if(EXISTS ${WORK}/c/KVSTACK.TMP OR NOT kept STREQUAL "no stack header, only some text of another program")
    message(FATAL_ERROR "bad_stack: the damaged stack was not kept aside")
  endif()
  run_desk(fresh.txt ${PROGDATA})
  expect_rc(99)
  expect_screen(main "${bar_titles}")

elseif(CASE STREQUAL "bad_script")
  # A script that does not parse is reported as what it is, not as a screen that is missing.
  file(WRITE ${WORK}/bad.txt "key Enter\nfly 3\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env KVDESK_DISPLAY=headless KVDESK_SCRIPT=${WORK}/bad.txt
      KVDESK_DRIVE_D=${PROGDATA} KVDESK_PATH=D:\\ ${DESK}
    WORKING_DIRECTORY ${WORK}/c
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  expect_rc(1)
  string(FIND "${err}" "line 2: unknown command \"fly\"" at)
  if(at LESS 0)
    message(FATAL_ERROR "bad_script: the script error is not named: ${err}")
  endif()
  string(FIND "${out}${err}" "could not initialize graphics" at)
  if(NOT at LESS 0)
    message(FATAL_ERROR "bad_script: the missing-screen message was shown: ${out}")
  endif()

elseif(CASE STREQUAL "version")
  # A definition library of another release, beside a copy of everything else.
  file(MAKE_DIRECTORY ${WORK}/d)
  file(GLOB data ${PROGDATA}/*)
  file(COPY ${data} DESTINATION ${WORK}/d)
  file(WRITE ${WORK}/messages.txt "0000 10.1*03/01/96*\n0001 AWWWWWW\n")
  execute_process(COMMAND ${KVTOOL} kvdef build ${WORK}/messages.txt ${WORK}/d/KVDEF.LIB
    RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "version: kvtool kvdef build failed")
  endif()
  run_desk(none.txt ${WORK}/d)
  expect_rc(160)
  string(FIND "${err}" "(4017) CONFLICTING KARVEN PROGRAM/LIBRARY VERSION/RELEASE" at)
  if(at LESS 0)
    message(FATAL_ERROR "version: fatal message missing: ${err}")
  endif()
endif()
