# Travel matrix files: the open checks and the row reads over hostile ".MTX" contents.
kv_fuzz(mtx SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mtx_fuzz.cpp DEPS network
        CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/mtx)
