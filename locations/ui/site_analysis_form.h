// The Site Analysis command of the Operations menu: the form of the new domicile's ID and the
// order files, and the statistics pop-up of a run.
#pragma once

#include "locations/site_analysis.h"

// Runs the form until Close or Esc; each accepted Execute runs the analysis and shows the
// message of its result when there is one.
void sit_site_analysis();
// The " Site Analysis " form over the domicile ID (8 characters) and the order file names:
// its exit code (0 Close or Esc, 258 or Alt-X Execute).
int sit_form(char* domicile8, SitOrderNames names);
// The checks of Execute: 1 when the ID and the order files are accepted; otherwise 0 after
// showing the refusal.
int sit_form_check(char* domicile8, SitOrderNames names);
