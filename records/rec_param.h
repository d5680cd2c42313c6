// Parameter records of the environment (short keys, length fixed by the key), the graphics
// environment's own parameter record, and the defaults of the command records that the desk
// exchanges with the suite's other programs.
#pragma once

#include <cstdint>

#include "records/env_header.h"
#include "records/kf.h"

// The length of the parameter record of `type` whose buffer starts with `record` (the key for
// 'x' and 'z'); 0 when the type or key is none of the table's.
int rec_param_length(char type, const void* record);

// type 'p' "ps", 'm' "pm", 'b' "pb", 'c' "color", 'x' the "x..." records, 'z' zone records.
// 'r' read (match n, key k): the length, 0 not there, -1 failure; 'n'/'p' next/previous;
// 'w' write (key length n): 0 or 572; 'e' erase (key length n): 0 or 573.
std::int16_t rec_param_access(char type, char operation, KeyedFile* f, void* record, int n, int k);

// Fills a command record named by its first 8 bytes with that key's defaults; any other key
// leaves the record unchanged. `header` supplies the network criterion of the environment.
void rec_command_defaults(void* record, const EnvHeader& header);
// Length of the command record named by the first 8 bytes, 0 for an unknown key.
int rec_command_length(const void* record);

inline constexpr int kPsRecordSize = 432;
// Fills a 432-byte "ps" record with its defaults; two bytes come from the environment header.
void env_default_ps_record(void* record, const EnvHeader& header);
