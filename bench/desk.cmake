# Start-up of the desk on the headless display: the real program, from its start to the main
# loop's first painted screen (and out again when its script is used up).
if(TARGET kvdesk)
  kv_bench(desk SOURCES ${CMAKE_CURRENT_LIST_DIR}/desk_bench.cpp)
  if(TARGET bench_desk)
    add_dependencies(bench_desk kvdesk)
    target_compile_definitions(bench_desk PRIVATE KVDESK_EXE="$<TARGET_FILE:kvdesk>"
      KV_PROGDATA_DIR="${KV_PROGDATA_DIR}"
      KV_SCRIPTS_DIR="${PROJECT_SOURCE_DIR}/scripts/demo")
  endif()
endif()
