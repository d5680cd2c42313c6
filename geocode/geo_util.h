// Small operations the Kart geocoder shares: the collation by which the names of a geocoding
// index are ordered and compared, bisection over sorted positions, a heap sort driven by the
// caller's operations, the escaping of text for the street-name scanner, and allocation.
//
// Texts are ISO 8859-1 bytes, zero-terminated unless a length bounds them.
#pragma once

#include <cstddef>
#include <cstdint>

// Collation weight of a character; 255 marks a character that comparisons skip.
std::uint8_t geoCollationWeight(unsigned char c);
inline constexpr std::uint8_t kGeoIgnored = 255;

// Collating compare: -1, 0 or 1. Case, accents and punctuation do not count, digit runs order
// by value, and Ä, Ö, Ü equal AE, OE, UE.
int geoCollate(const char* text1, const char* text2);
// The same within a length for both texts. The ordered form orders digit runs of equal length by
// their digits; the loose form takes them as equal.
int geoCollateBounded(const char* text1, const char* text2, std::size_t length, int ordered);
int geoCollateOrdered(const char* text1, const char* text2, std::size_t length);
int geoCollateLoose(const char* text1, const char* text2, std::size_t length);

// Number of ignored characters at the cursor.
std::size_t geoSkipIgnored(const char* cursor);
// Copies text without its ignored characters (out must hold the text).
void geoStripIgnored(char* out, const char* text);
// The same over at most length characters of text; the rest of out[0..length) is zero-filled.
void geoStripIgnoredBounded(char* out, const char* text, std::size_t length);

// Bisection over positions low..high: 2 × position when an entry equals the key, else
// 2 × insertion position - 1. compare(key, table, position) is the sign of key against the entry.
using GeoSearchCompare = int (*)(const void* key, const void* table, std::int32_t position);
std::int64_t geoSearchIndex(GeoSearchCompare compare, const void* key, const void* table,
                            std::int32_t low, std::int32_t high);

// Sorts n elements in place. compare(table, i, j) is the sign of element i against element j;
// move(table, i, j) copies element j into place i; spare names the element that holds one
// element while the sort runs (an index the caller's operations understand, outside 0..n-1).
using GeoSortCompare = int (*)(void* table, std::int32_t i, std::int32_t j);
using GeoSortMove = void (*)(void* table, std::int32_t i, std::int32_t j);
void geoHeapSort(GeoSortCompare compare, GeoSortMove move, void* table, std::int32_t spare,
                 std::int32_t n);

// Characters of code 128 or more and the backslash become a backslash and three octal digits,
// so the scanner sees plain ASCII. At most length bytes are written, zero-terminated when room
// remains; an escape is written only while all four of its characters fit.
void geoEscapeForScanner(const char* text, char* out, std::size_t length);
// Turns every backslash with three octal digits of a value up to 255 back into one character;
// any other backslash is copied as it stands.
void geoUnescape(const char* text, char* out, std::size_t length);

void* geoAlloc(std::size_t size);
void geoRelease(void* block);
