# Geocoding on the own street maps: the grading of an address against a street index of
# 100,000 groups (and against AD.KVL when the build made it), and a batch over 10,000 locations,
# alternating between two states' maps and sorted by state.
kv_bench(geocode SOURCES ${CMAKE_CURRENT_LIST_DIR}/geocode_bench.cpp DEPS geocode_ui geocode locations shell records)
if(TARGET bench_geocode)
  target_compile_definitions(bench_geocode PRIVATE KV_PROGDATA_DIR="${KV_PROGDATA_DIR}")
endif()
