# Route records from files other programs wrote: the route check, and on the routes it passes
# the route services and the weekly window engine.
kv_fuzz(route SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/route_fuzz.cpp DEPS routes schedule
        CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/route)
