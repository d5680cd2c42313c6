// The file viewers: the records of an environment (its locations), order or route file as
// read-only lists of 15 rows a page, and a text file in a scrolling window. None of them makes
// the file current, and every file is opened read-only.
#pragma once

#include <string>

#include "records/kf.h"

inline constexpr int kFilViewRows = 15;
inline constexpr int kFilViewTextMax = 62000;  // bytes of a text file shown

// 1 shown, 0 not (a message said why).
int fil_view_environment(const std::string& path);
int fil_view_text_file(const std::string& path);
// The list windows; their exit code (0 after Esc, 1 after OK or F3), 0 when nothing was shown.
int fil_list_env_locations(KeyedFile* env, const std::string& title);
int fil_list_order_file(const std::string& path);
int fil_list_route_file(const std::string& path);
// The file manager titled "Select a File to View" from the environment directory over the
// pattern: its result; OK on a text file shows it.
int fil_select_file_to_view(char* out_path, const char* pattern);
// Installs the four viewers as the file manager's View.
void fil_view_install();
