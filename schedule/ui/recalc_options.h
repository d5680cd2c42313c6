// The " Re-Calc Options " dialog: whether soft windows are used and which one of the five
// recalculation methods runs, as words of the environment header held in memory.
#pragma once

#include "records/env_header.h"

// Runs the dialog on the environment's header; after OK writes the header record (message 572
// when that fails, the header in memory keeping the new choices).
void sch_recalc_options();
// The dialog over a header: its exit code (1 for OK, which alone copies the choices into the
// header: the soft-window word and exactly one of the five method words set to 1).
int sch_recalc_options_form(EnvHeader& header);
