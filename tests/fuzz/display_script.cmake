kv_fuzz(display_script
  SOURCES ${PROJECT_SOURCE_DIR}/platform/display/headless/script_fuzz.cpp
  DEPS platform_display
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/display_script)
