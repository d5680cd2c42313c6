kv_fuzz(kf SOURCES kf_fuzz.cpp DEPS records CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/kf)
