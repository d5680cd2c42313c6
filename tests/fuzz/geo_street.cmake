# Typed street texts through the street setters and the parser: no text may crash, hang or
# read outside the buffers.
kv_fuzz(geo_street SOURCES ${CMAKE_CURRENT_LIST_DIR}/geo_street_fuzz.cpp DEPS geocode
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/geo_street)
