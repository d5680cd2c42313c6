# The map's records read from files a user may have damaged: "xgrenv" of the graphics environment
# file and the environment's "color" record.
kv_fuzz(map_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_records_fuzz.cpp DEPS mapview
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/map_records)
