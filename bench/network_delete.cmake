# Deleting 800 marked nodes of a 16,000-node network, against the node-by-node delete.
kv_bench(network_delete SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_delete_bench.cpp DEPS network)
