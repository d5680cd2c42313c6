kv_bench(display SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp DEPS platform_display)
