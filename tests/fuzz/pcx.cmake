# PCX pictures, which the splash screen reads from whatever file of that name lies along PATH.
kv_fuzz(pcx SOURCES ${PROJECT_SOURCE_DIR}/platform/kit/pcx_fuzz.cpp DEPS platform_kit
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/pcx)
