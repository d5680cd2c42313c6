# Orders on a 20,000-order file beside 5,000 locations: an Order List page, Mark by Order File.
kv_bench(orders SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/orders_bench.cpp DEPS orders_ui shell locations)
