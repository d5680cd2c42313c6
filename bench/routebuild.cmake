# The map actions on orders and stops: an order moved into a route of 70 stops with both
# recalculations, the route and stop picks over 1,500 drawn routes, the order usage counts.
kv_bench(routebuild SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/routebuild_bench.cpp DEPS routebuild)
