// The street-name scanner and parser behind the North-American address convention: a scanner
// that turns a prepared, escaped street text into tokens and an LALR(1) parser whose reductions
// build the parts of a GeoStreetParse.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geocode/geo_convention.h"

inline constexpr int kGeoFirstToken = 257;
inline constexpr int kGeoTokenCount = 142;
inline constexpr int kGeoKeywordCount = 306;
inline constexpr int kGeoTokenWord = 398;
inline constexpr int kGeoTokenInteger = 309;

struct GeoTokenForms {
  const char* full;
  const char* abbr;
};
struct GeoKeywordForm {
  const char* form;
  int token;
};
extern const GeoTokenForms kGeoTokenForms[kGeoTokenCount];
extern const GeoKeywordForm kGeoKeywordForms[kGeoKeywordCount];

// One half of a semantic value: flag 1 for a short or ambiguous word.
struct GeoValuePart {
  std::int16_t flag;
  char full[kGeoPartLength];
  char abbr[kGeoPartLength];
};
// A semantic value: its two parts, each held by the parse's part pool or constant, so that the
// parser's stack moves two pointers at a shift or reduction. A part is never changed once made.
struct GeoValue {
  const GeoValuePart* part[2];
};
struct GeoPartPool;

// The text being scanned and the parse being built.
struct GeoScanState {
  const char* text = nullptr;
  std::size_t pos = 0;
  bool newline_read = false;  // the end of the text reads as one newline, then the text ends
  char token[kGeoPartLength] = {};  // the current token text
  GeoStreetParse* work = nullptr;   // receives the alternative of the top-level reductions
  GeoPartPool* parts = nullptr;     // the parts the parse makes (set by geoParseDriver)
};

// Next token number, 0 at the end of the text; the matched characters become the token text.
int geoScanToken(GeoScanState* state);
// Token of the current token text among the written forms (exact), else WORD.
int geoKeywordToken(const char* token_text);
// result = first, the separator when it is not 0, second; full and abbreviated texts alike,
// each cut to what the part holds.
void geoJoinValues(GeoValuePart* result, const GeoValuePart* first, const GeoValuePart* second, char separator);
// 0 when the text was accepted, 1 on a syntax error or when the stacks cannot be had.
int geoParseDriver(GeoScanState* state);
