// Release routines matching the desk's allocator (std::malloc underneath) and fixed-width text
// helpers: right-justify, remove a character, find the first of a set, increment the number at
// the end of an ID, sort a list of three-character codes.
#pragma once

#include <cstddef>
#include <cstdint>

void mem_free(void* block, std::size_t size);        // size only for symmetry
void mem_clear_free(void* block, std::size_t size);  // zeroes the size bytes first
void mem_huge_free(void* block);
// Frees a chain of blocks whose first bytes point to the next block (null at the end).
int mem_free_block_chain(void* first, std::size_t block_size);

void txt_right_justify(char* text, int width);
// Removes every `c` in the first `length` bytes; returns the new length. A zero byte follows the
// new end when the text got shorter.
int txt_remove_char(char* text, int length, char c);
// Index of the first of `length` (at most 255) bytes that is in the terminated set, -1 none.
int txt_find_first_of(const char* bytes, int length, const char* set);
// 0 with `out` (width bytes) holding the ID with its trailing number plus 1; -1 when it cannot be
// incremented (`out` untouched).
int txt_increment_id(const char* id, char* out, int width);
// Sorts a terminated list of 3-character codes written 4 characters apart (at most 100 codes).
void txt_sort_code_list(char* list);
// Offset (a multiple of 3) of the first code in the `length` bytes of packed sorted codes that
// is greater than `code`; `length` when none is.
int txt_code_insert_pos(const char* code, const char* packed, int length);
