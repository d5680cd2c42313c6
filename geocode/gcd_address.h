// Small address helpers of the map's node editing: the node name proposed from the two streets
// under a click, a free node ID for a state, and the text operations they are made of.
#pragma once

#include <cstdint>

#include "geocode/street_record.h"  // kStreetNameLength
#include "records/kf.h"

// Copies the non-blank characters of `in` (at most `in_length` read) into out from position
// `at` until position `limit`; returns the position after the last character written.
int gcd_copy_nonblank(char* out, int at, int limit, const char* in, int in_length);
// Removes every blank of a zero-terminated text in place.
void gcd_remove_blanks(char* text);

// The node name of two 20-character street names into the first 20 characters of out: the
// first name and the second joined by " & ", blanks dropped; a name beginning with ESC (a route
// shield) counts as none. The first gives way to at most 10 characters when both together
// hold 20 letters and digits or more. Nothing is written when neither has any.
void gcd_join_streets(char* out, const char* first, const char* second);

// A free node ID for a state into id8 (8 characters): the two state letters, "-" and a number
// from 1 on. The caller's characters after the fourth stay as they were (blank). 0, or 574
// when the state is not two letters or digits or no number of up to five digits is free.
int gcd_new_node_id(char* id8, const char* state, KeyedFile* env);
