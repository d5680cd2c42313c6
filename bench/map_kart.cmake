# The desk's redraw on Kart map data through its own hooks, with the labels placed and without.
if(TARGET kvtool_map)
  kv_bench(map_kart SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_kart_bench.cpp
    DEPS kvtool_map network)
  if(TARGET bench_map_kart)
    target_compile_definitions(bench_map_kart PRIVATE KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KV_PROGDATA_DIR="${KV_PROGDATA_DIR}")
    add_dependencies(bench_map_kart progdata_kvdef)
  endif()
endif()
