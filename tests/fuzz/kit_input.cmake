# Keys and clicks into a form of every kind of field: whatever the user does, no crash.
kv_fuzz(kit_input SOURCES ${PROJECT_SOURCE_DIR}/platform/kit/kit_input_fuzz.cpp DEPS platform_kit
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/kit_input)
