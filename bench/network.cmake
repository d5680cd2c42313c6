# Shortest-path rows of the travel matrix against Boost Graph's Dijkstra on the same graph.
find_package(Boost REQUIRED COMPONENTS graph)
kv_bench(network SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_bench.cpp DEPS network Boost::graph)
