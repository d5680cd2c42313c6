// Small routines shared across the desk: fixed-width identifiers, sorted arrays of fixed-size
// elements counted in bytes, linked-list sorting, times in different time zones.
#pragma once

#include <cstdint>

// Identifiers are fixed-width, blank-padded and unterminated; keys compare as unsigned bytes.
int rec_normalize_id(char* field, int length);  // left-justify and upper-case
int rec_left_justify(char* field, int length);

// Over an ascending array of `count` bytes in use of `size`-byte elements: 0 and the element's
// byte offset when found; negative and the insertion point when absent; 1 and count when the key
// is greater than every element.
int rec_jump_search(const void* array, std::int16_t count, std::int16_t size, const void* key,
                    std::int16_t* position);
int rec_jump_search_huge(const void* array, std::int32_t count, std::int16_t size, const void* key,
                         std::int32_t* position);

inline constexpr std::int16_t kRecArrayFull = 7550;
inline constexpr std::int16_t kRecArrayAbsent = 7551;
inline constexpr std::int16_t kRecArrayPresent = 7552;

std::int16_t rec_sorted_insert(void* array, std::int16_t* count, std::int16_t capacity,
                               std::int16_t size, const void* element);
std::int16_t rec_sorted_delete(void* array, std::int16_t* count, std::int16_t size, const void* key);
std::int16_t rec_array_find(const void* array, std::int16_t count, std::int16_t size, const void* key);
std::int16_t rec_array_find_linear(const void* array, std::int16_t count, std::int16_t size,
                                   const void* key, std::int16_t* offset);

// Sorts a chain of records whose first bytes hold the pointer to the next record (null at the
// end) and whose key follows that pointer, ascending over key_length bytes. Returns the head.
void* rec_sort_linked_list(void* head, int key_length);

// 1 when time 1 is later, -1 earlier, 0 equal; zones are 3-character time-zone codes looked up
// through the records state's time-zone lookup.
int rec_time_compare_tz(std::int16_t day1, std::int16_t minute1, const char* zone1,
                        std::int16_t day2, std::int16_t minute2, const char* zone2);

// Releases the lists of a route display table of `entries` pointers (up to the first null) and
// nulls every entry. The lists come from the desk's allocator (std::malloc).
inline constexpr int kRouteDisplayTableEntries = 1500;
void rec_free_block_table(void** table, int entries = kRouteDisplayTableEntries);

// Throws away the keys waiting in the keyboard buffer.
void rec_flush_keyboard();
