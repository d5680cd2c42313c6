# The weekly time-window engine on a full route: 72 stops with six windows each and 100 orders.
kv_bench(sched SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sched_bench.cpp DEPS schedule)
