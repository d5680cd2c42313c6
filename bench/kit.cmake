kv_bench(kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_bench.cpp DEPS platform_kit)
