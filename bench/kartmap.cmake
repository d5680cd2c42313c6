# Kart map retrieval: a draw and a pick over a written map, through the record cache, with the
# cache emptied before each, and from a preloaded clone.
kv_bench(kartmap SOURCES ${CMAKE_CURRENT_LIST_DIR}/kartmap_bench.cpp DEPS kartmap)
