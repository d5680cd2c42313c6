# Route building and the route display filter: the candidates of 2,400 plotted orders, the
# plotting statistics of 200 marked routes, the filter over 1,500 routes with six zones.
kv_bench(route_building SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/route_building_bench.cpp DEPS routebuild routes_ui)
