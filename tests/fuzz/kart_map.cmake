# Kart map files as a user's disk may hold them, damaged or hostile: opened and walked at every
# level of detail with every part type through the record cache, their attribute records read
# for each feature, and a clone preloaded from them and read from its own cache.
kv_fuzz(kart_map SOURCES ${CMAKE_CURRENT_LIST_DIR}/kart_map_fuzz.cpp DEPS kartmap
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/kart_map)
