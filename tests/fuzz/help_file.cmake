# The help file, which is found along PATH and may be any file of that name.
kv_fuzz(help_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/help_file_fuzz.cpp DEPS shell_report
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/help_file)
