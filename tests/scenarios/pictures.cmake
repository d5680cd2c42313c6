# The README's pictures: scripts/pictures.sh makes them with this build's desk, and the first
# screen it made, like the one in docs/, has no node labels over each other (pictures_test).
# Included by tests/scenarios/CMakeLists.txt at configure time; the same file is the test's
# script when run with cmake -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  kv_test(pictures_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pictures_test.cpp DEPS platform_display)
  if(TARGET kvdesk AND TARGET kvtool AND EXISTS ${PROJECT_SOURCE_DIR}/../shared/data/osm/andorra.osm.gz)
    add_test(NAME scenario.pictures
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR}
        -DCHECK=$<TARGET_FILE:pictures_test> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/pictures_work
        -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(scenario.pictures PROPERTIES TIMEOUT 240)
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env KV_BUILD=${BUILD} bash ${SOURCE}/scripts/pictures.sh ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 200)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pictures: scripts/pictures.sh failed (${rc}): ${out}${err}")
endif()
foreach(picture screenshot route_summary route_path)
  if(NOT EXISTS ${WORK}/${picture}.png)
    message(FATAL_ERROR "pictures: ${picture}.png was not made")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env KVDESK_DISPLAY=headless KV_PICTURE=${WORK}/screenshot.png
  ${CHECK} --gtest_filter=pictures.FirstScreenHasNoNodeLabelsOverEachOther
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pictures: the first screen has node labels over each other: ${out}${err}")
endif()
