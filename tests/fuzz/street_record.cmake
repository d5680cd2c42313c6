# The street-record stream of the own map files: a damaged or hostile map file must never make
# the decoder read outside the record that holds the stream.
kv_fuzz(street_record SOURCES ${CMAKE_CURRENT_LIST_DIR}/street_record_fuzz.cpp DEPS geocode
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/street_record)
