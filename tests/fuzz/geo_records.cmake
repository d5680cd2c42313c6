# The street records of a geocoding index: a damaged or hostile record must never crash, hang or
# read outside the buffers.
kv_fuzz(geo_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/geo_records_fuzz.cpp DEPS geocode
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/geo_records)
