// Process services every part of the desk uses from its first line on: the fatal exit,
// allocation that ends the program when memory runs out, the Ctrl-C break flag and its poll,
// the current directory, the text cursor, trimming of fixed-width texts and a halving search.
#pragma once

#include <cstdint>

// ---- Program-wide status ------------------------------------------------------------------
// The status word: 0 nothing pending, else the number of the message the user is to see (900
// after a user break).
std::int16_t& app_status();

// ---- Fatal exit ---------------------------------------------------------------------------
// The graphics kernel registers how the screen goes back to text mode (rows 1..25, columns
// 1..80 cleared with attribute 7) before a fatal message; without it nothing is reset.
using AppTextScreenHook = void (*)();
void app_set_text_screen_hook(AppTextScreenHook hook);

// Resets the screen to text, puts the cursor at row 1, column 1, writes `text` and a new line to
// the standard error stream and ends the process with exit code 4000 (status 160).
[[noreturn]] void app_fatal_exit(const char* text);

// ---- Memory -------------------------------------------------------------------------------
// Blocks come from the C heap (std::free releases them); a request the heap cannot supply ends
// the program with "(4004) Memory allocation error". Contents are undefined.
void* mem_alloc_or_exit(std::uint16_t bytes);
void* mem_halloc_or_exit(std::uint32_t count, std::uint16_t size);

// ---- Break --------------------------------------------------------------------------------
// Installs app_break_signal_handler for Ctrl-C and clears the break flag.
void app_install_break_handler();
// Sets the break flag and stays installed for the next Ctrl-C. Touches nothing else.
void app_break_signal_handler(int signal_number);
// Called inside long loops: a waiting key makes it write "\r" to standard output; a set break
// flag becomes app_status 900 and the flag is cleared.
void app_poll_break();
// The break word (0 or 1), read and restored with the saved program state.
std::int16_t app_break_flag();
void app_set_break_flag(std::int16_t value);
// Tells app_poll_break whether a key is waiting; registered by the display side.
using AppKeyWaitingHook = bool (*)();
void app_set_key_waiting_hook(AppKeyWaitingHook hook);

// ---- Current directory and text cursor ----------------------------------------------------
// Writes "C:" for the root of the current drive, else "C:\ROUTES\WEEK" (upper case), into
// `out` of at least 68 characters. 0, or the DOS error code when there is no current drive.
int app_current_directory(char* out);

// Moves the text cursor of page 0 to a 1-based row and column. The display side registers how;
// the last position is kept either way.
using AppTextCursorHook = void (*)(int row0, int column0);
void app_set_text_cursor_hook(AppTextCursorHook hook);
void app_set_text_cursor(int row, int column);
void app_text_cursor(int& row, int& column);  // the last position set, 1-based

// ---- Text and search ----------------------------------------------------------------------
// Cuts trailing blanks from the first `length` characters and writes a NUL at the new length,
// which it returns. The buffer must hold length + 1 characters.
int txt_rtrim(char* text, int length);

// Halving search of `count` elements of `size` bytes sorted by `compare` (key, element).
// 1 with the index of a match in `position`, or 0 with the index of the first element greater
// than the key.
using AppCompare = int (*)(const void* key, const void* element);
int app_bsearch(const void* key, const void* array, int count, int size, AppCompare compare,
                int* position);
