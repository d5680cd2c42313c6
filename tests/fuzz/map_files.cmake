# The own street map files as a user's disk may hold them, damaged or hostile: opened and drawn
# in every layer, and walked as the readers walk them.
kv_fuzz(map_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_files_fuzz.cpp DEPS mapview
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/map_files)
