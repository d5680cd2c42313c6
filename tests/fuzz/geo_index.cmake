# The Kart geocoder over a whole index file: a damaged or hostile one must never crash, hang or
# read outside the buffers.
kv_fuzz(geo_index SOURCES ${CMAKE_CURRENT_LIST_DIR}/geo_index_fuzz.cpp DEPS geocode
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/geo_index)
