# Geocoding on the Andorra demo: the street maps built with their made-up house numbers, the
# demo environment as scripts/run.sh prepares it, then a customer known only by its address
# placed by a block match (kvtool loc geocode, as the location editor's Geocode does) and the
# whole environment geocoded with its log (as the Location List's Geocode does, in the desk);
# then customers at crossings of real streets placed on the Kart geocoder (kvtool loc geocode
# --kart) with the Andorra geocoding index.
# Included by tests/scenarios/CMakeLists.txt at configure time; the same file is the test's
# script when run with cmake -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kvdesk AND TARGET kvtool)
    add_test(NAME scenario.geocode
      COMMAND ${CMAKE_COMMAND} -DDESK=$<TARGET_FILE:kvdesk> -DKVTOOL=$<TARGET_FILE:kvtool>
        -DPROGDATA=${KV_PROGDATA_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
        -DEXTRACT=${PROJECT_SOURCE_DIR}/../shared/data/osm/andorra.osm.gz
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/geocode_work -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(scenario.geocode PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  endif()
  return()
endif()

if(NOT EXISTS ${EXTRACT})
  message("geocode: no OpenStreetMap extract at ${EXTRACT}")
  cmake_language(EXIT 77)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/maps ${WORK}/c)
execute_process(COMMAND ${KVTOOL} kvl build ${EXTRACT} AD ${WORK}/maps --made-up-numbers --zip 500
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "geocode: the street maps were not built (${rc}): ${out} ${err}")
endif()
# D: the program data, E: the street maps.
set(drives KVDESK_DRIVE_D=${PROGDATA} KVDESK_DRIVE_E=${WORK}/maps "KVDESK_PATH=D:\\;E:\\")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env KVDESK_DISPLAY=headless KVDESK_SCRIPT=${SOURCE}/scripts/demo/create_env.txt
    ${drives} ${DESK}
  WORKING_DIRECTORY ${WORK}/c RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
if(NOT EXISTS ${WORK}/c/DEMO.ENV)
  message(FATAL_ERROR "geocode: the desk did not create DEMO.ENV (${rc})")
endif()
execute_process(COMMAND bash ${SOURCE}/scripts/demo/fill.sh ${KVTOOL} ${WORK}/c/DEMO.ENV ${EXTRACT}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "geocode: fill.sh failed (${rc}): ${err}")
endif()

# A customer known only by its address: 250 AVINGUDA D'ENCLAR, on the street's second block.
execute_process(COMMAND ${KVTOOL} rec put ${WORK}/c/DEMO.ENV l ${CMAKE_CURRENT_LIST_DIR}/geocode/CUST4.txt
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "geocode: CUST4 could not be added (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${drives} ${KVTOOL} loc geocode ${WORK}/c/DEMO.ENV CUST4
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "grade 9999" OR NOT out MATCHES "status B")
  message(FATAL_ERROR "geocode: CUST4 was not placed by a block match (${rc}): ${out} ${err}")
endif()
# Its point lies in Andorra: latitude 42.4 to 42.7 north, longitude 1.4 to 1.8 east (negative).
if(NOT out MATCHES "latitude 42[4-7][0-9][0-9][0-9] longitude -1[4-8][0-9][0-9][0-9] ")
  message(FATAL_ERROR "geocode: CUST4 placed outside Andorra: ${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${drives} ${KVTOOL} loc geocode ${WORK}/c/DEMO.ENV CUST4
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "geocoded already")
  message(FATAL_ERROR "geocode: CUST4 geocoded twice (${rc}): ${out} ${err}")
endif()

# CUST4 as it came, again.
function(reset_cust4)
  execute_process(COMMAND ${KVTOOL} rec put ${WORK}/c/DEMO.ENV l ${CMAKE_CURRENT_LIST_DIR}/geocode/CUST4.txt
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "geocode: CUST4 could not be put back (${rc})")
  endif()
endfunction()
function(run_desk script)
  file(REMOVE ${WORK}/c/KVENV.GRF ${WORK}/c/KVSTACK.TMP)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env KVDESK_DISPLAY=headless KVDESK_SCRIPT=${CMAKE_CURRENT_LIST_DIR}/geocode/${script}
      ${drives} ${DESK}
    WORKING_DIRECTORY ${WORK}/c RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 99)
    message(FATAL_ERROR "geocode: the desk ended with ${rc} on ${script}: ${err}")
  endif()
endfunction()
function(expect_log)
  file(READ ${WORK}/c/GEOCODE.LOG log)
  foreach(want "GEOCODING LOG" "LOC ID   FAILURE REASON" "*** SUMMARY STATISTICS FOR GEOCODING"
               "BLOCK MATCH.....    1" "ALREADY GEOCODED    4" "TOTAL...........    5")
    string(FIND "${log}" "${want}" at)
    if(at LESS 0)
      message(FATAL_ERROR "geocode: GEOCODE.LOG lacks \"${want}\":\n${log}")
    endif()
  endforeach()
  file(REMOVE ${WORK}/c/GEOCODE.LOG)
endfunction()
function(expect_cust4_placed how)
  execute_process(COMMAND ${KVTOOL} rec dump ${WORK}/c/DEMO.ENV OUTPUT_VARIABLE dump)
  string(FIND "${dump}" "key \"lCUST4   \"" at)
  string(SUBSTRING "${dump}" ${at} 1500 cust4)
  if(NOT cust4 MATCHES "plot_status = 'B'" OR NOT cust4 MATCHES "latitude = 42[4-7][0-9][0-9][0-9]")
    message(FATAL_ERROR "geocode: ${how} did not store CUST4's block match:\n${cust4}")
  endif()
endfunction()

# The whole environment from the command line.
reset_cust4()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${drives} ${KVTOOL} loc geocode ${WORK}/c/DEMO.ENV --all
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Block 1 Cities 0 No match:  0")
  message(FATAL_ERROR "geocode: the batch did not place CUST4 (${rc}): ${out} ${err}")
endif()
expect_log()
expect_cust4_placed("kvtool loc geocode --all")

# The Location List's Geocode in the desk: the summary in a message box, the same log.
reset_cust4()
run_desk(list_geocode.txt)
file(READ ${WORK}/c/list_summary.txt screen)
if(NOT screen MATCHES "Block 1 Cities 0 No match:  0")
  message(FATAL_ERROR "geocode: the Location List showed no summary:\n${screen}")
endif()
expect_log()
expect_cust4_placed("the Location List's Geocode")

# The location editor's Geocode: the Information page shows the block match, OK stores it.
reset_cust4()
run_desk(edit_geocode.txt)
file(READ ${WORK}/c/edit_geocoded.txt screen)
if(NOT screen MATCHES "Plot Type B" OR NOT screen MATCHES "AVINGUDA D'ENCLAR +Latitude +42\\.5")
  message(FATAL_ERROR "geocode: the Information page does not show the block match:\n${screen}")
endif()
expect_cust4_placed("the location editor's Geocode")

# The Kart geocoder on the Andorra index, built into C: beside the environment, where an
# environment without chosen Kart maps has them.
execute_process(COMMAND ${KVTOOL} idx build ${EXTRACT} AD ${WORK}/c
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "geocode: the geocoding index was not built (${rc}): ${out} ${err}")
endif()
# Runs kvtool loc geocode --kart on a new location ID at the crossing of `street` and `cross`
# in `city`; sets rc, out and err.
function(kart_geocode id street cross city)
  file(WRITE ${WORK}/${id}.txt "id=${id}\ntype=CUS\naddress[1]=${street}\naddress[2]=@${cross}\ncity=${city}\nstate=AD\nplot_status=\n")
  execute_process(COMMAND ${KVTOOL} rec put ${WORK}/c/DEMO.ENV l ${WORK}/${id}.txt
    RESULT_VARIABLE got OUTPUT_QUIET ERROR_QUIET)
  if(NOT got EQUAL 0)
    message(FATAL_ERROR "geocode: ${id} could not be added (${got})")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${drives} ${KVTOOL} loc geocode ${WORK}/c/DEMO.ENV ${id} --kart
    RESULT_VARIABLE r OUTPUT_VARIABLE o ERROR_VARIABLE e)
  set(rc "${r}" PARENT_SCOPE)
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
endfunction()
function(dump_of id)
  execute_process(COMMAND ${KVTOOL} rec dump ${WORK}/c/DEMO.ENV OUTPUT_VARIABLE dump)
  string(FIND "${dump}" "key \"l${id}" at)
  string(SUBSTRING "${dump}" ${at} -1 record)
  string(FIND "${record}" "\nrecord " end)
  string(SUBSTRING "${record}" 0 ${end} record)
  set(record "${record}" PARENT_SCOPE)
endfunction()

# The one crossing of two streets: placed at once, east of Greenwich with its sign, and stored.
kart_geocode(KART1 "AVINGUDA MERITXELL" "AVINGUDA CONSELL D'EUROPA" "ANDORRA LA VELLA")
if(NOT rc EQUAL 0 OR NOT out MATCHES "match intersection\nlatitude 42508[56] longitude -1529[67] status B ")
  message(FATAL_ERROR "geocode: KART1 was not placed at its crossing (${rc}): ${out} ${err}")
endif()
dump_of(KART1)
if(NOT record MATCHES "plot_status = 'B'" OR NOT record MATCHES "latitude = 42508[56]"
   OR NOT record MATCHES "longitude = -1529[67]")
  message(FATAL_ERROR "geocode: KART1's crossing was not stored:\n${record}")
endif()
# Two streets that cross twice: both crossings listed, nothing placed, as the desk would ask.
kart_geocode(KART2 "AVINGUDA DE TARRAGONA" "CARRER ESTEVE DOLSA PUJOL" "ANDORRA LA VELLA")
if(NOT rc EQUAL 1 OR NOT out MATCHES "^2 candidates, the last an intersection: the desk offers the Address List\n"
   OR NOT out MATCHES "\n1 latitude 42504[78] longitude -152(40|39) street \"AVINGUDA DE TARRAGONA & C\" city \"ANDORRA LA VELLA\"\n"
   OR NOT out MATCHES "\n2 latitude 42505[12] longitude -1526[56] street "
   OR NOT out MATCHES "\nnot placed\n$")
  message(FATAL_ERROR "geocode: KART2's two crossings were not listed (${rc}): ${out} ${err}")
endif()
dump_of(KART2)
# A dump leaves out the fields a new record has: no position, no plot status.
if(record MATCHES "latitude =" OR record MATCHES "longitude =" OR record MATCHES "plot_status =")
  message(FATAL_ERROR "geocode: KART2 was placed though the desk would have asked:\n${record}")
endif()
# A city the city index does not hold: the geocoder's message, and nothing placed.
kart_geocode(KART3 "AVINGUDA MERITXELL" "AVINGUDA CONSELL D'EUROPA" "NOWHERE")
if(rc EQUAL 0 OR out MATCHES "latitude" OR err STREQUAL "")
  message(FATAL_ERROR "geocode: KART3 in an unknown city was placed (${rc}): ${out} ${err}")
endif()
