/*
 * Holds the single records state in a function-local static, built on first call.
 */
#include "records/rec_state.h"

RecordsState& rec_state() {
  static RecordsState state;
  return state;
}
