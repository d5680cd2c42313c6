/*
 * Keeps one process-wide state, built on first use; reset spares the week cache.
 */
#include "routebuild/bld_state.h"

RouteBuildState& bld_state() {
  static RouteBuildState s;
  return s;
}

void bld_state_reset() {
  RouteBuildState& s = bld_state();
  s.candidates.clear();
  s.current_row = 0;
  s.quantity_kind = 0;
  s.base_date = -1;
}
