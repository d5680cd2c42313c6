# The desk's objects over the own street maps: the full redraw with a 16,000-node network,
# 1,000 locations and 100 routes, the quick redraw from the screen-object cache, and the picks.
if(TARGET kvtool_map)
  kv_bench(map_objects SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_objects_bench.cpp
    DEPS kvtool_map network)
  if(TARGET bench_map_objects)
    target_compile_definitions(bench_map_objects PRIVATE KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KV_PROGDATA_DIR="${KV_PROGDATA_DIR}")
    add_dependencies(bench_map_objects progdata_kvdef)
  endif()
endif()
