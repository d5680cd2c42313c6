// The notice of what loading the network left out of a travel matrix, in the message texts, so
// the screen that built or loaded the matrix can say it once.
#pragma once

#include <string>

#include "network/mtx_load.h"

// Empty when nothing was left out; otherwise one line per kind (messages 1961 and 1963).
std::string mtx_load_notice(const MtxLeftOut& left_out);
