# Keyed-file engine against SQLite on the same workload (benchmarks only link SQLite).
find_package(SQLite3)
if(KV_BENCH AND SQLite3_FOUND)
  kv_bench(kf SOURCES ${CMAKE_CURRENT_LIST_DIR}/kf_bench.cpp DEPS records SQLite::SQLite3)
endif()
