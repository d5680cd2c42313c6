// Network > Parameters: the " Network Parameters " form over the network fields of the
// environment header held in memory, and its " Speed Settings " sub-form. The forms edit copies;
// what is accepted goes into the header and is written to the environment file.
#pragma once

#include <cstdint>

inline constexpr int kMsgMatrixFileKept = 1964;  // a built .MTX keeps the values it was built with

// The values of the Network Parameters form.
struct NetParamsForm {
  char place[1];         // 'M' memory, 'D' disk
  char criterion[1];     // 'C', 'D', 'T'
  std::int16_t cost_per_mile;  // hundredths
  std::int16_t cost_per_hour;
  char path_mode[1];     // 'A', 'S', 'N'
  std::int16_t deviation;      // percent
  std::int16_t cutover[2];     // tenths
};

// The Network menu's Parameters item: runs the form; after OK applies the values (the matrix
// moves between memory and disk, derived files go when the network's costs change) and writes
// the header (message 572 when that fails).
void mtx_network_params_dialog();
// 1 when OK ended the form (the first cutover 0 or below the second, else message 530 and the
// form stays), 0 after Cancel or Esc. More runs the Speed Settings and writes the header at
// once when they are accepted.
int mtx_network_params_form(NetParamsForm& v);
// The Speed Settings over the header: non-zero when OK ended it and the values were stored.
int mtx_speed_settings_form();
