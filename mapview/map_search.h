// The directories the map's file lists are gathered from: the current directory, then every
// entry of the DOS PATH that is not too long to hold a file name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// How the PATH is split into entries: at ';' only, or, for the Kart maps, at ':' as well; the
// colon of a drive letter that begins an entry ("C:\MAPS") never splits it.
enum class PathSplit { Semicolons, KartMaps };

// Calls `visit` with "" (the current directory) and then each PATH entry of at most `longest`
// characters, in order, until it returns false.
void map_search_dirs(const std::function<bool(const std::string& dir)>& visit, std::size_t longest = 78,
                     PathSplit split = PathSplit::Semicolons);
// A search pattern in a directory: "" gives the name alone.
std::string map_search_pattern(const std::string& dir, const char* name);
