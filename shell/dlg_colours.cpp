/*
 * Holds the one shared colour scheme, which callers may change in place.
 */
#include "shell/dlg_colours.h"

DlgColourScheme& dlg_colours() {
  static DlgColourScheme scheme;
  return scheme;
}
