# The route recalculation (standard re-route) on 10-, 36- and 72-stop routes over the 16,000-node
# network, with the matrix computed in memory and read from a ".MTX" file.
kv_bench(recalc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recalc_bench.cpp DEPS schedule network platform_dos)
