# The state stack file as another program (or a damaged disk) may leave it.
kv_fuzz(state_stack SOURCES ${CMAKE_CURRENT_LIST_DIR}/state_stack_fuzz.cpp DEPS records
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/state_stack)
