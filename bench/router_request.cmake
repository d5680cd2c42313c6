# The hand-over to the router: 2,400 orders of frequency 3 split into a zoned order file, held
# and unheld.
kv_bench(router_request SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/router_request_bench.cpp DEPS routebuild)
