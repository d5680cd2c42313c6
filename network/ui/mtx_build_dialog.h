// The " Build Travel Matrix " dialog: the user chooses a Full or a Condensed matrix, the build
// runs over the open environment's network with its counters shown as they grow, and Ctrl-C
// stops it.
#pragma once

// 0 after Close or Esc, 1 after OK once a build has run (whether it succeeded or not: its
// message has been shown).
int mtx_build_dialog();
