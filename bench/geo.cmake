# The Kart geocoder against SQLite on the same synthetic city (benchmarks only link SQLite).
find_package(SQLite3)
if(KV_BENCH AND SQLite3_FOUND)
  kv_bench(geo SOURCES ${CMAKE_CURRENT_LIST_DIR}/geo_bench.cpp DEPS geocode SQLite::SQLite3)
endif()
