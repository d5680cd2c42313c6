// Tells the network layer that nodes changed, so files and tables derived from the network are
// rebuilt before they are used again.
#pragma once

#include <string>
#include <string_view>

// The open environment's DOS path without extension ("C:\DEPOT\EAST"); empty while none is open.
// The environment layer sets it when it opens or closes an environment.
void net_set_environment_base(std::string_view dos_base);
const std::string& net_environment_base();

// Deletes the environment's network-derived ".SLM" file (a missing one is no error).
void net_invalidate_derived_files();
