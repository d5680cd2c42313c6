# Locations beside the 16,000-node network: Set over 10,000 locations (one commit each against
# held batches), the nearest node by the walk against the grid, a page of the Location List.
kv_bench(locations SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/locations_bench.cpp DEPS locations shell network)
