# Own street maps: the base-map redraw over the Andorra maps and a synthetic one a hundred times
# larger, the street-record decoder, and the converter from OpenStreetMap.
if(TARGET kvtool_map)
  kv_bench(map SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_bench.cpp
    DEPS kvtool_map network)
  if(TARGET bench_map)
    target_compile_definitions(bench_map PRIVATE KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KV_PROGDATA_DIR="${KV_PROGDATA_DIR}")
    add_dependencies(bench_map progdata_kvdef)
  endif()
endif()
