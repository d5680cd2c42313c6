# The demo environment as scripts/run.sh prepares it: the desk writes a new DEMO.ENV, then
# scripts/demo/fill.sh adds the network, the code tables and the locations, each location tied to
# its nearest node, so a travel matrix can be built and a trip between customers found.
# Included by tests/scenarios/CMakeLists.txt at configure time; the same file is the test's
# script when run with cmake -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kvdesk AND TARGET kvtool)
    add_test(NAME scenario.demo
      COMMAND ${CMAKE_COMMAND} -DDESK=$<TARGET_FILE:kvdesk> -DKVTOOL=$<TARGET_FILE:kvtool>
        -DPROGDATA=${KV_PROGDATA_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
        -DEXTRACT=${PROJECT_SOURCE_DIR}/../shared/data/osm/andorra.osm.gz
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/demo_work -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(scenario.demo PROPERTIES TIMEOUT 120)
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK})
# One demo environment in ${WORK}/${area}: the street network from network.csv, or (with
# `extract`) the streets of the OpenStreetMap extract as scripts/run.sh imports them.
function(demo area extract)
  set(WORK ${WORK}/${area})
  file(MAKE_DIRECTORY ${WORK})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env KVDESK_DISPLAY=headless KVDESK_SCRIPT=${SOURCE}/scripts/demo/create_env.txt
      KVDESK_DRIVE_D=${PROGDATA} KVDESK_PATH=D:\\ ${DESK}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  if(NOT EXISTS ${WORK}/DEMO.ENV)
    message(FATAL_ERROR "demo: the desk did not create DEMO.ENV (${rc})")
  endif()
  execute_process(COMMAND bash ${SOURCE}/scripts/demo/fill.sh ${KVTOOL} ${WORK}/DEMO.ENV ${extract}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "4 locations attached")
    message(FATAL_ERROR "demo: fill.sh failed (${rc}): ${out} ${err}")
  endif()
  execute_process(COMMAND ${KVTOOL} rec dump ${WORK}/DEMO.ENV OUTPUT_VARIABLE dump)
  set(wanted "key \"lDEPOT   \"" "type = \"DOM\"" "route_class[0].windows[0].open = 480" "time_zone = \"CET\"")
  if(extract STREQUAL "")
    list(APPEND wanted "node = \"DEPOT   \"" "node = \"MAIN1   \"")
  endif()
  foreach(want ${wanted})
    string(FIND "${dump}" "${want}" at)
    if(at LESS 0)
      message(FATAL_ERROR "demo: DEMO.ENV lacks ${want}")
    endif()
  endforeach()
  foreach(table 1 2 4)
    execute_process(COMMAND ${KVTOOL} ctb dump ${WORK}/DEMO.ENV ${table} OUTPUT_VARIABLE entries)
    string(REGEX MATCHALL "\n[^#][^\n]*" lines "${entries}")
    list(LENGTH lines n)
    if(n LESS 1)
      message(FATAL_ERROR "demo: code table ${table} is empty")
    endif()
  endforeach()
  # Two timed routes of the demo customers and their orders, and the desk's graphics environment
  # file names both files for the next start.
  execute_process(COMMAND ${KVTOOL} rec dump ${WORK}/DEMO.ORD OUTPUT_VARIABLE orders RESULT_VARIABLE r1)
  execute_process(COMMAND ${KVTOOL} sched times ${WORK}/DEMO.ENV ${WORK}/DEMO.ROU R1 OUTPUT_VARIABLE t1 RESULT_VARIABLE r2)
  execute_process(COMMAND ${KVTOOL} sched times ${WORK}/DEMO.ENV ${WORK}/DEMO.ROU R2 OUTPUT_VARIABLE t2 RESULT_VARIABLE r3)
  if(NOT r1 EQUAL 0 OR NOT orders MATCHES "ORD1" OR NOT orders MATCHES "ORD3"
     OR NOT r2 EQUAL 0 OR NOT t1 MATCHES "2 S    CUST2     05/02/22 [0-9][0-9]:[0-9][0-9]"
     OR NOT r3 EQUAL 0 OR NOT t2 MATCHES "1 S    CUST3     05/02/22 [0-9][0-9]:[0-9][0-9]")
    message(FATAL_ERROR "demo: the order file or the timed routes are missing:\n${orders}\n${t1}\n${t2}")
  endif()
  execute_process(COMMAND ${KVTOOL} kf get ${WORK}/KVENV.GRF 786772656E76 --hex OUTPUT_VARIABLE grenv)
  string(SUBSTRING "${grenv}" 196 32 names)
  if(NOT names STREQUAL "44454D4F2020202044454D4F20202020")
    message(FATAL_ERROR "demo: KVENV.GRF does not remember DEMO.ROU and DEMO.ORD: ${grenv}")
  endif()
  # The first screen's scale, 4.0, shows no network and no node labels; 2.0 does.
  execute_process(COMMAND ${KVTOOL} kf get ${WORK}/DEMO.ENV 78656E766470 --hex OUTPUT_VARIABLE dp)
  string(SUBSTRING "${dp}" 40 4 network)
  string(SUBSTRING "${dp}" 88 4 node_labels)
  if(NOT network STREQUAL "0200" OR NOT node_labels STREQUAL "0100")
    message(FATAL_ERROR "demo: the display parameters leave the network on at the first scale: ${dp}")
  endif()
  # The default condensed matrix builds over the attached locations, and a trip is found.
  execute_process(COMMAND ${KVTOOL} mtx build ${WORK}/DEMO.ENV C RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "rows 4")
    message(FATAL_ERROR "demo: the matrix was not built (${rc}): ${out} ${err}")
  endif()
  execute_process(COMMAND ${KVTOOL} trip ${WORK}/DEMO.ENV CUST1 CUST3 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "always through the nodes +distance [0-9]")
    message(FATAL_ERROR "demo: no trip between two customers (${rc}): ${out} ${err}")
  endif()
endfunction()

demo(csv "")
if(EXISTS ${EXTRACT})
  demo(osm ${EXTRACT})
endif()
