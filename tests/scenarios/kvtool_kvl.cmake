# kvtool kvl: own street map files built from an OpenStreetMap extract and dumped again; bad
# input is refused with a reason and writes nothing. The Andorra extract beside the source tree
# (© OpenStreetMap contributors, ODbL) is used when it is there.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kvtool)
    add_test(NAME scenario.kvtool_kvl
      COMMAND ${CMAKE_COMMAND} -DKVTOOL=$<TARGET_FILE:kvtool>
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kvtool_kvl_work
        -DEXTRACT=${PROJECT_SOURCE_DIR}/../shared/data/osm/andorra.osm.gz -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/out)
include(${CMAKE_CURRENT_LIST_DIR}/support/run_kvtool.cmake)

file(WRITE ${WORK}/small.osm "<osm>
<node id='1' lat='42.5000' lon='1.5000'/><node id='2' lat='42.5010' lon='1.5010'/>
<node id='3' lat='42.5005' lon='1.5020'><tag k='place' v='village'/><tag k='name' v='Canillo'/></node>
<way id='7'><nd ref='1'/><nd ref='2'/><tag k='highway' v='residential'/><tag k='name' v='Carrer Major'/></way>
</osm>")
run_kvtool(rc out kvl build small.osm ad out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "AD.KVL: [0-9]+ records.* 1 cities")
  message(FATAL_ERROR "build of a small extract: ${rc} ${out}")
endif()
run_kvtool(rc out kvl dump out/AD.KVL)
if(NOT rc EQUAL 0 OR NOT out MATCHES "CARRER MAJOR +425000,-15000 425010,-15010" OR NOT out MATCHES "CANILLO")
  message(FATAL_ERROR "dump: ${rc} ${out}")
endif()

# input | what the message must say
set(cases
  "missing.osm ad out|cannot read"
  "small.osm a out|two letters"
  "small.osm ad nowhere|not a directory"
  "bad.osm ad out|not an OpenStreetMap XML file")
file(WRITE ${WORK}/bad.osm "<osm><node id='1'")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 args)
  list(GET parts 1 want)
  separate_arguments(args)
  file(REMOVE ${WORK}/out/AD.KVL)
  run_kvtool(rc out kvl build ${args})
  if(rc EQUAL 0 OR NOT out MATCHES "${want}" OR EXISTS ${WORK}/out/AD.KVL)
    message(FATAL_ERROR "kvl build ${args}: ${rc} ${out}")
  endif()
endforeach()
run_kvtool(rc out kvl dump small.osm)
if(rc EQUAL 0)
  message(FATAL_ERROR "dump of a file that is not a keyed file: ${out}")
endif()

if(EXISTS ${EXTRACT})
  run_kvtool(rc out kvl build ${EXTRACT} AD out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "KVBND.LIB: [0-9]+ records")
    message(FATAL_ERROR "Andorra: ${rc} ${out}")
  endif()
  run_kvtool(rc out kvl dump out/KVBND.LIB)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "BORDER")
    message(FATAL_ERROR "Andorra borders: ${rc} ${out}")
  endif()
else()
  message(STATUS "no OpenStreetMap extract at ${EXTRACT}: the Andorra part is skipped")
endif()
