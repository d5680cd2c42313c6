# kvtool idx over a small extract: the index is built, a street is found, and a street that is
# not in the index is reported as such.
# Included by tests/scenarios/CMakeLists.txt at configure time; the same file is the test's
# script when run with cmake -P.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kvtool)
    add_test(NAME scenario.kvtool_idx
      COMMAND ${CMAKE_COMMAND} -DKVTOOL=$<TARGET_FILE:kvtool>
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kvtool_idx_work -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/OUT)
include(${CMAKE_CURRENT_LIST_DIR}/support/run_kvtool.cmake)

# Two streets that meet at node 2, an address of AD500 on the first, and a village.
file(WRITE ${WORK}/town.osm [=[<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
 <node id="1" lat="42.5000" lon="1.5000"/>
 <node id="2" lat="42.5010" lon="1.5000"/>
 <node id="3" lat="42.5020" lon="1.5000"/>
 <node id="4" lat="42.5010" lon="1.4990"/>
 <node id="5" lat="42.5010" lon="1.5010"/>
 <node id="6" lat="42.5011" lon="1.5001"><tag k="place" v="village"/><tag k="name" v="Aixàs"/></node>
 <node id="7" lat="42.5100" lon="1.5100"/>
 <node id="8" lat="42.5110" lon="1.5100"/>
 <node id="9" lat="42.5005" lon="1.5001"><tag k="addr:housenumber" v="2"/><tag k="addr:street" v="Carrer Major"/><tag k="addr:postcode" v="AD500"/></node>
 <way id="12"><nd ref="7"/><nd ref="8"/><tag k="highway" v="residential"/><tag k="name" v="5th Avenue"/></way>
 <way id="10"><nd ref="1"/><nd ref="2"/><nd ref="3"/><tag k="highway" v="residential"/><tag k="name" v="Carrer Major"/></way>
 <way id="11"><nd ref="4"/><nd ref="2"/><nd ref="5"/><tag k="highway" v="residential"/><tag k="name" v="Carrer del Molí"/></way>
</osm>
]=])
run_kvtool(rc text idx build town.osm AD OUT)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "idx build: ${rc} ${text}")
endif()

# Runs idx geocode on the index with the arguments after the two expectations: the exit status
# and a pattern the whole output must match.
function(expect_geocode want_rc pattern)
  run_kvtool(rc text idx geocode OUT/AD.IDX ${ARGN})
  if(NOT rc EQUAL want_rc OR NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "idx geocode ${ARGN}: exit status ${rc}, not ${want_rc}, or no \"${pattern}\" in: ${text}")
  endif()
endfunction()

expect_geocode(0 "intersection .* 42\\.501000 1\\.500000\nstatus 0\n$" "CARRER MAJOR @ Carrer del Molí")
# A city typed in small letters, accents too, finds the city the index holds in capitals.
expect_geocode(0 "street score 3 .* city \"AIXÀS\" [^\n]*\nstatus 0\n$" "CARRER MAJOR" --city "aixàs")
# The postcode's digits are the ZIP of the block of its address.
expect_geocode(0 "^street score 3 [^\n]* 42\\.500000 1\\.500000\nstatus 0\n$" "CARRER MAJOR" --zip 500)
# A number is a word of its own: an ordinal street typed alone is a street, not a number.
expect_geocode(0 "^street [^\n]* street \"5TH AV" "5TH AVE")
# A warning is told by the text of its code; a success by its status alone.
expect_geocode(0 "city \"AIXÀS\" [^\n]*\nstatus -16 city name not found\n$" "CARRER MAJOR" --city NOWHERE)
expect_geocode(0 "\nstatus 0\n$" "CARRER MAJOR")
# A street the index does not hold is told as such, not as too little to search with.
expect_geocode(1 "^status 14 exact match for street not found\n$" "CARRER NOPE")
expect_geocode(1 "^status 14 exact match for street not found\n$" "CARRER NOPE @ CARRER MAJOR")
