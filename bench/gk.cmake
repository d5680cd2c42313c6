# Graphics kernel: a map-like frame of lines, filled polygons and labels.
kv_bench(gk SOURCES ${CMAKE_CURRENT_LIST_DIR}/gk_bench.cpp DEPS platform_gk)
