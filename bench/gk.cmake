# Graphics kernel: a map-like frame of lines, filled polygons and labels, and the same frame drawn
# by cairo, its peer (benchmarks only link cairo).
if(KV_BENCH)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  kv_bench(gk SOURCES ${CMAKE_CURRENT_LIST_DIR}/gk_bench.cpp DEPS platform_gk PkgConfig::CAIRO)
endif()
