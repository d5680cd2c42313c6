# Code tables: the engine over damaged table records and any sequence of operations.
kv_fuzz(ctb SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ctb_fuzz.cpp DEPS locations
        CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/ctb)
