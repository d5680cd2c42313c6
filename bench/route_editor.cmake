# The route editor on the largest route: opening it on the Stop Summary and painting its rows.
kv_bench(route_editor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/route_editor_bench.cpp DEPS routes_ui)
