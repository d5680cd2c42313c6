/*
 * Cuts a prepared street text into numbered tokens, one per call, and holds the tables that link
 * words, token numbers and full or short texts. The scan position and token text live in the
 * caller's GeoScanState, so a text is read by calling geoScanToken until it gives 0. At each
 * position a phrase of several words is tried first, then a word looked up among the keyword
 * forms, then a number, then the sign <>; other characters are skipped. Phrases and keywords match
 * exact bytes, so they are found in upper-case text only. geoJoinValues joins the texts of two
 * parts within their fixed buffers.
 */
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "geocode/geo_street.h"

namespace {

// A newline is not blank here: it cannot stand between the words of a phrase, and after the last
// word it ends the phrase without being taken into the match.
bool blank(char c) { return c == ' ' || c == '\t'; }
// Digits are left out, so "1ST" scans as the integer 1 and then the keyword ST. Quotes, the
// backquote and '|' count as letters, which keeps O'BRIEN one word. Lower-case letters form words
// too, but no keyword form contains them.
bool word_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '"' || c == '\'' || c == '`' || c == '|';
}
bool octal(char c) { return c >= '0' && c <= '7'; }

// Length of an escaped character (a backslash and three octal digits) at s, else 0. Such a
// character was a letter or sign of the typed text, never part of a number, so it scans with
// the word around it.
std::size_t escape_at(const char* s) {
  // The tests stop at the first failure, so the terminator after an incomplete escape ends the
  // check before any later byte is read. Without this match the scan of "\311 ST" would pass over
  // the backslash and return 311 as an integer.
  return s[0] == '\\' && octal(s[1]) && octal(s[2]) && octal(s[3]) ? 4 : 0;
}

// Words separated by blanks or tabs and followed by a blank or tab (taken into the match) or
// the end of the text; the match length or 0.
std::size_t phrase_at(const char* s, std::initializer_list<const char*> words) {
  // For "DE LA VINA" n goes to 2 after DE, to 3 past the blank and to 5 after LA; the blank there
  // is taken too, so the result is 6 and the scan resumes at V. "DE LAX" gives 0, because X
  // follows LA directly.
  std::size_t n = 0;
  bool first = true;
  for (const char* w : words) {
    if (!first) {
      // At least one blank must part two words and more are allowed: "DELA" fails, "DE   LA"
      // matches.
      if (!blank(s[n])) return 0;
      while (blank(s[n])) ++n;
    }
    first = false;
    std::size_t len = std::strlen(w);
    // strncmp stops at the text's terminator, so a text that ends within the phrase fails here
    // without being read further.
    if (std::strncmp(s + n, w, len) != 0) return 0;
    n += len;
  }
  // Just one trailing blank is taken, and it stays in the token text: "OF THE X" gives the token
  // "OF THE " with its blank. Further blanks are passed over by the next scan.
  if (blank(s[n])) return n + 1;
  if (s[n] == 0 || s[n] == '\n') return n;
  return 0;
}

// Letters and escapes may follow each other in any order: "CAF\311" is one word of seven bytes. A
// result of 0 means that no word starts here.
std::size_t word_at(const char* s) {
  std::size_t n = 0;
  for (;;) {
    if (word_char(s[n])) {
      ++n;
    } else if (std::size_t e = escape_at(s + n)) {
      n += e;
    } else {
      return n;
    }
  }
}

// A '/' counts like a digit, so "1/2" is one integer token. A '-' ends the number, so "12-14"
// gives 12 and 14.
std::size_t integer_at(const char* s) {
  std::size_t n = 0;
  while ((s[n] >= '0' && s[n] <= '9') || s[n] == '/') ++n;
  return n;
}

// The stored text is cut to kGeoPartLength - 1 bytes and a terminator, but pos moves by the whole
// match. The tail of an overlong word is thus used up with it and does not come back as a second
// token.
void set_token(GeoScanState* st, const char* s, std::size_t n) {
  std::size_t k = n < kGeoPartLength - 1 ? n : kGeoPartLength - 1;
  std::memcpy(st->token, s, k);
  st->token[k] = 0;
  st->pos += n;
}

// The keyword forms are single words and have no entry for these three numbers; a phrase match is
// what returns them. They must agree with the numbering of kGeoTokenForms, where entry 279 - 257 =
// 22 is "DE LA".
constexpr int kTokenDeLa = 279;
constexpr int kTokenOfThe = 331;
constexpr int kTokenRightOfWay = 346;

// The last byte is kept for the terminator, and each piece is written only while there is room:
// when a fills the buffer, the separator and b are dropped. A separator of 0 writes nothing, so
// "21" and "ST" give "21ST", while a blank makes "SAINT JOHN" of its two words.
void copy_cut(char* out, const char* a, char sep, const char* b) {
  std::size_t o = 0;
  const std::size_t cap = kGeoPartLength - 1;
  for (; *a && o < cap; ++a) out[o++] = *a;
  if (sep && o < cap) out[o++] = sep;
  for (; *b && o < cap; ++b) out[o++] = *b;
  out[o] = 0;
}

}  // namespace

// Bisects just the run of forms that share the text's first byte. For "XPY" the run is XPWY and
// XPY: the middle falls on XPWY, 'Y' sorts after 'W', so lo moves on to XPY and 289 is returned. A
// form added out of strcmp order can make this search miss it or its neighbours.
int geoKeywordToken(const char* token_text) {
  // The forms are in strcmp order, so those of one first byte stand together: the search starts
  // within the run of the text's first byte.
  struct Runs {
    // from[c] is the index of the first form whose first byte is c or higher. The 257th entry
    // holds the form count and lets first + 1 be looked up even for byte 255.
    std::uint16_t from[257] = {};
    // k is not reset between bytes, so one pass over the sorted forms fills the table. A byte that
    // starts no form gets the same index as the byte after it, which makes its run empty.
    Runs() {
      int k = 0;
      for (int c = 0; c <= 256; ++c) {
        while (k < kGeoKeywordCount && static_cast<unsigned char>(kGeoKeywordForms[k].form[0]) < c) ++k;
        from[c] = static_cast<std::uint16_t>(k);
      }
    }
  };
  // Built at the first call and kept for later ones; the language makes concurrent first calls
  // wait for a single construction.
  static const Runs runs;
  // Where char is signed, bytes above 127 would give negative indexes without the cast. strcmp
  // also compares bytes as unsigned, so both orders agree.
  const auto first = static_cast<unsigned char>(token_text[0]);
  // For an empty run hi is lo - 1 and the loop does not start, so the text is a WORD. An empty
  // text ends the same way: both bounds come from 0, and hi becomes -1, which is why the indexes
  // are signed.
  int lo = runs.from[first], hi = runs.from[first + 1] - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = std::strcmp(token_text, kGeoKeywordForms[mid].form);
    // Several spellings share a number: AV, AVE and AVENUE all give 262. RAILWAY gives 342, whose
    // full form in kGeoTokenForms is RAILROAD, so the number alone does not tell which spelling
    // was typed.
    if (c == 0) return kGeoKeywordForms[mid].token;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return kGeoTokenWord;
}

// Each pass either returns or moves pos forward by one character, so the loop ends at the
// terminator at the latest.
int geoScanToken(GeoScanState* st) {
  for (;;) {
    const char* s = st->text + st->pos;
    if (*s == 0) {
      // The end of the text reads as a newline, which is skipped; then the text ends.
      st->newline_read = true;
      // pos stays on the terminator, so a further call gives 0 again. Clearing the text keeps the
      // last word from being read as that of the end.
      st->token[0] = 0;
      return 0;
    }
    // Phrases have to be sought before words: taken singly, "DE LA" would give WORD and 311, and
    // "OF THE" WORD and 377.
    std::size_t phrase = 0;
    int phrase_token = 0;
    // Each phrase is tried only where its first letter stands.
    if (std::size_t n = s[0] == 'D' ? phrase_at(s, {"DE", "LA"}) : 0) {
      phrase = n;
      phrase_token = kTokenDeLa;
    } else if (std::size_t m = s[0] == 'O' ? phrase_at(s, {"OF", "THE"}) : 0) {
      phrase = m;
      phrase_token = kTokenOfThe;
    } else if (std::size_t r = s[0] == 'R' ? phrase_at(s, {"R", "O", "W"}) : 0) {
      phrase = r;
      phrase_token = kTokenRightOfWay;
    }
    std::size_t word = word_at(s);
    // The longer match wins, and the phrase wins a tie.
    if (phrase && phrase >= word) {
      set_token(st, s, phrase);
      return phrase_token;
    }
    if (word) {
      set_token(st, s, word);
      return geoKeywordToken(st->token);
    }
    if (std::size_t n = integer_at(s)) {
      set_token(st, s, n);
      return kGeoTokenInteger;
    }
    // '<' is no word character, so "A<>B" gives three tokens, the middle one a WORD without a
    // keyword lookup. A '<' without '>' after it is skipped like other signs.
    if (s[0] == '<' && s[1] == '>') {
      set_token(st, s, 2);
      return kGeoTokenWord;
    }
    // Blanks, tabs, newlines, '-', '^' and every other character are passed over.
    ++st->pos;
  }
}

// The sum is built in a local part and stored last, so result may be the same object as first or
// second. The flag comes from first and that of second is dropped. The two texts are cut
// separately, so the full one may lose its end while the short one stays whole.
void geoJoinValues(GeoValuePart* result, const GeoValuePart* first, const GeoValuePart* second, char separator) {
  GeoValuePart r{};
  copy_cut(r.full, first->full, separator, second->full);
  copy_cut(r.abbr, first->abbr, separator, second->abbr);
  r.flag = first->flag;
  *result = r;
}

// Full and abbreviated forms of the token kinds, numbered from kGeoFirstToken.
const GeoTokenForms kGeoTokenForms[kGeoTokenCount] = {
    {"ACCESS", "ACC"},  // 257
    {"AL", "AL"},  // 258
    {"ALLEY", "AL"},  // 259
    {"ARC", "ARC"},  // 260
    {"ARCADE", "ARCD"},  // 261
    {"AVENUE", "AV"},  // 262
    {"BOULEVARD", "BLVD"},  // 263
    {"BR", "BR"},  // 264
    {"BRANCH", "BR"},  // 265
    {"BRIDGE", "BRG"},  // 266
    {"BYPASS", "BYP"},  // 267
    {"CANAL", "CNL"},  // 268
    {"CAUSEWAY", "CSWY"},  // 269
    {"CENTER", "CTR"},  // 270
    {"CIRCLE", "CIR"},  // 271
    {"COMMON", "CMN"},  // 272
    {"COMMONS", "CMNS"},  // 273
    {"CORNER", "CNR"},  // 274
    {"COURT", "CT"},  // 275
    {"COVE", "CV"},  // 276
    {"CRESCENT", "CRES"},  // 277
    {"CROSSING", "CROS"},  // 278
    {"DE LA", "DE LA"},  // 279
    {"DRIVE", "DR"},  // 280
    {"DRIVEWAY", "DRWY"},  // 281
    {"E", "E"},  // 282
    {"EAST", "E"},  // 283
    {"EIGHTEENTH", "18TH"},  // 284
    {"EIGHTH", "8TH"},  // 285
    {"EIGHTIETH", "80TH"},  // 286
    {"EIGHTY", "80"},  // 287
    {"ELEVENTH", "11TH"},  // 288
    {"EXPRESSWAY", "EXWY"},  // 289
    {"EXTENSION", "EXT"},  // 290
    {"FIFTEENTH", "15TH"},  // 291
    {"FIFTH", "5TH"},  // 292
    {"FIFTIETH", "50TH"},  // 293
    {"FIFTY", "50"},  // 294
    {"FIRST", "1ST"},  // 295
    {"FORK", "FK"},  // 296
    {"FORTIETH", "40TH"},  // 297
    {"FORTY", "40"},  // 298
    {"FOURTEENTH", "14TH"},  // 299
    {"FOURTH", "4TH"},  // 300
    {"FREEWAY", "FWY"},  // 301
    {"FRONTAGE", "FRNTGE"},  // 302
    {"GAP", "GAP"},  // 303
    {"GARDEN", "GDN"},  // 304
    {"GARDENS", "GDNS"},  // 305
    {"HIGHWAY", "HWY"},  // 306
    {"HYPHEN", "-"},  // 307
    {"I", "I"},  // 308
    {"INTEGER", "INTEGER"},  // 309
    {"INTERSTATE", "I"},  // 310
    {"LA", "LA"},  // 311
    {"LANE", "LN"},  // 312
    {"LOOP", "LP"},  // 313
    {"MALL", "ML"},  // 314
    {"MANOR", "MNR"},  // 315
    {"MEWS", "MWS"},  // 316
    {"MOTORWAY", "MWY"},  // 317
    {"MOUNT", "MT"},  // 318
    {"N", "N"},  // 319
    {"ND", "ND"},  // 320
    {"NINETEENTH", "19TH"},  // 321
    {"NINETIETH", "90TH"},  // 322
    {"NINETY", "90"},  // 323
    {"NINTH", "9TH"},  // 324
    {"NO", "NO"},  // 325
    {"NORTH", "N"},  // 326
    {"NORTHEAST", "NE"},  // 327
    {"NORTHWEST", "NW"},  // 328
    {"NOT_EINSW", "NOT_EINSW"},  // 329
    {"NUMBER", "#"},  // 330
    {"OF THE", "OF THE"},  // 331
    {"OVAL", "OVL"},  // 332
    {"OVERPASS", "OVPS"},  // 333
    {"PARK", "PK"},  // 334
    {"PARKWAY", "PKWY"},  // 335
    {"PASS", "PS"},  // 336
    {"PATH", "PTH"},  // 337
    {"PIKE", "PK"},  // 338
    {"PLACE", "PL"},  // 339
    {"PLAZA", "PLZ"},  // 340
    {"POINT", "PT"},  // 341
    {"RAILROAD", "RR"},  // 342
    {"RAILWAY", "RWY"},  // 343
    {"RAMP", "RMP"},  // 344
    {"RD", "RD"},  // 345
    {"RIGHT OF WAY", "R O W"},  // 346
    {"RIVER", "RVR"},  // 347
    {"ROAD", "RD"},  // 348
    {"ROADWAY", "RDWY"},  // 349
    {"ROUTE", "RTE"},  // 350
    {"RUE", "RUE"},  // 351
    {"RUN", "RUN"},  // 352
    {"S", "S"},  // 353
    {"SAINT", "ST"},  // 354
    {"SECOND", "2ND"},  // 355
    {"SERVICE", "SERV"},  // 356
    {"SEVENTEENTH", "17TH"},  // 357
    {"SEVENTH", "7TH"},  // 358
    {"SEVENTIETH", "70TH"},  // 359
    {"SEVENTY", "70"},  // 360
    {"SHORELINE", "SHRLN"},  // 361
    {"SIXTEENTH", "16TH"},  // 362
    {"SIXTH", "6TH"},  // 363
    {"SIXTIETH", "60TH"},  // 364
    {"SIXTY", "60"},  // 365
    {"SKYWAY", "SKWY"},  // 366
    {"SOUTH", "S"},  // 367
    {"SOUTHEAST", "SE"},  // 368
    {"SOUTHWEST", "SW"},  // 369
    {"SQUARE", "SQ"},  // 370
    {"ST", "ST"},  // 371
    {"STATE", "ST"},  // 372
    {"STREET", "ST"},  // 373
    {"TENTH", "10TH"},  // 374
    {"TERRACE", "TERR"},  // 375
    {"TH", "TH"},  // 376
    {"THE", "THE"},  // 377
    {"THIRD", "3RD"},  // 378
    {"THIRTEENTH", "13TH"},  // 379
    {"THIRTIETH", "30TH"},  // 380
    {"THIRTY", "30"},  // 381
    {"THROUGHWAY", "THWY"},  // 382
    {"TRAFFICWAY", "TFWY"},  // 383
    {"TRAIL", "TR"},  // 384
    {"TUNNEL", "TNL"},  // 385
    {"TURNPIKE", "TNPK"},  // 386
    {"TWELFTH", "12TH"},  // 387
    {"TWENTIETH", "20TH"},  // 388
    {"TWENTY", "20"},  // 389
    {"UNDERPASS", "UNPS"},  // 390
    {"UNNAMED", "UNNAMED"},  // 391
    {"US", "US"},  // 392
    {"W", "W"},  // 393
    {"WALK", "WK"},  // 394
    {"WALL", "WL"},  // 395
    {"WAY", "WY"},  // 396
    {"WEST", "W"},  // 397
    {"WORD", "WORD"},  // 398
};

// The written forms of the keywords, sorted for bisection.
const GeoKeywordForm kGeoKeywordForms[kGeoKeywordCount] = {
    {"ACC", 257}, {"ACCESS", 257}, {"AL", 258}, {"ALLEY", 259}, {"ALLY", 259}, {"ALY", 259},
    {"ARC", 260}, {"ARCADE", 261}, {"ARCD", 261}, {"AV", 262}, {"AVE", 262}, {"AVEN", 262},
    {"AVENU", 262}, {"AVENUE", 262}, {"AVNUE", 262}, {"BG", 266}, {"BL", 263}, {"BLV", 263},
    {"BLVD", 263}, {"BOULEVARD", 263}, {"BR", 264}, {"BRANCH", 265}, {"BRCH", 265}, {"BRDG", 266},
    {"BRDGE", 266}, {"BRG", 266}, {"BRIDGE", 266}, {"BRNCH", 265}, {"BYP", 267}, {"BYPASS", 267},
    {"BYPS", 267}, {"CANAL", 268}, {"CAUSEWAY", 269}, {"CAUSEWY", 269}, {"CENTER", 270},
    {"CIR", 271}, {"CIRC", 271}, {"CIRCL", 271}, {"CIRCLE", 271}, {"CL", 271}, {"CMMN", 272},
    {"CMMNS", 273}, {"CMN", 272}, {"CMNS", 273}, {"CNL", 268}, {"CNR", 274}, {"CNTR", 270},
    {"COM", 272}, {"COMMON", 272}, {"COMMONS", 273}, {"COMMS", 273}, {"COMN", 272}, {"COMS", 273},
    {"CORNER", 274}, {"COURT", 275}, {"COV", 276}, {"COVE", 276}, {"CR", 271}, {"CRCL", 271},
    {"CRCLE", 271}, {"CRES", 277}, {"CRESC", 277}, {"CRESCENT", 277}, {"CRESCNT", 277},
    {"CRL", 271}, {"CRNR", 274}, {"CROSSING", 278}, {"CROSSNG", 278}, {"CRSCNT", 277},
    {"CRSG", 278}, {"CRSSNG", 278}, {"CRT", 275}, {"CSWY", 269}, {"CT", 275}, {"CTR", 270},
    {"CV", 276}, {"DR", 280}, {"DRIV", 280}, {"DRIVE", 280}, {"DRIVEWAY", 281}, {"DRV", 280},
    {"DRVE", 280}, {"DRVWY", 281}, {"DRWY", 281}, {"E", 282}, {"EA", 283}, {"EAS", 283},
    {"EAST", 283}, {"EIGHTEENTH", 284}, {"EIGHTH", 285}, {"EIGHTIETH", 286}, {"EIGHTY", 287},
    {"ELEVENTH", 288}, {"EPWY", 289}, {"EX", 289}, {"EXPRESSWAY", 289}, {"EXPSWY", 289},
    {"EXPW", 289}, {"EXPWY", 289}, {"EXPY", 289}, {"EXT", 290}, {"EXTENSION", 290}, {"EXTN", 290},
    {"EXTNSN", 290}, {"EXWY", 289}, {"EXY", 289}, {"FIFTEENTH", 291}, {"FIFTH", 292},
    {"FIFTIETH", 293}, {"FIFTY", 294}, {"FIRST", 295}, {"FK", 296}, {"FORK", 296},
    {"FORTIETH", 297}, {"FORTY", 298}, {"FOURTEENTH", 299}, {"FOURTH", 300}, {"FREEWAY", 301},
    {"FREEWY", 301}, {"FRK", 296}, {"FRNTGE", 302}, {"FRONTAGE", 302}, {"FRW", 301}, {"FRWY", 301},
    {"FRY", 301}, {"FW", 301}, {"FWY", 301}, {"FY", 301}, {"GARDEN", 304}, {"GARDENS", 305},
    {"GDN", 304}, {"GDNS", 305}, {"GRDN", 304}, {"GRDNS", 305}, {"HIGHWAY", 306}, {"HIGHWY", 306},
    {"HIWAY", 306}, {"HIWY", 306}, {"HW", 306}, {"HWAY", 306}, {"HWY", 306}, {"HY", 306},
    {"I", 308}, {"INTERSTATE", 310}, {"INTST", 310}, {"LA", 311}, {"LANE", 312}, {"LN", 312},
    {"LNE", 312}, {"LOOP", 313}, {"LP", 313}, {"MOUNT", 318}, {"MT", 318}, {"N", 319}, {"ND", 320},
    {"NE", 327}, {"NINETEENTH", 321}, {"NINETIETH", 322}, {"NINETY", 323}, {"NINTH", 324},
    {"NO", 325}, {"NOR", 326}, {"NORT", 326}, {"NORTH", 326}, {"NORTHEAST", 327},
    {"NORTHWEST", 328}, {"NRTH", 326}, {"NUMBER", 330}, {"NW", 328}, {"OVAL", 332},
    {"OVERPASS", 333}, {"OVERPS", 333}, {"OVL", 332}, {"OVPS", 333}, {"OVRPS", 333}, {"PARK", 334},
    {"PARKWAY", 335}, {"PARKWY", 335}, {"PASS", 336}, {"PATH", 337}, {"PIKE", 338}, {"PK", 334},
    {"PKE", 338}, {"PKWY", 335}, {"PKY", 335}, {"PL", 339}, {"PLA", 339}, {"PLAC", 339},
    {"PLACE", 339}, {"PLAZ", 340}, {"PLAZA", 340}, {"PLC", 339}, {"PLCE", 339}, {"PLZ", 340},
    {"PLZA", 340}, {"PNT", 341}, {"POINT", 341}, {"PRK", 334}, {"PRKWAY", 335}, {"PRKWY", 335},
    {"PS", 336}, {"PSS", 336}, {"PT", 341}, {"PTH", 337}, {"PW", 335}, {"PY", 335},
    {"RAILROAD", 342}, {"RAILWAY", 342}, {"RAILWY", 342}, {"RAMP", 344}, {"RD", 345},
    {"RDWAY", 349}, {"RDWY", 349}, {"RIVER", 347}, {"RMP", 344}, {"ROAD", 348}, {"ROADWAY", 349},
    {"ROUTE", 350}, {"RR", 342}, {"RT", 350}, {"RTE", 350}, {"RUE", 351}, {"RUN", 352},
    {"RVR", 347}, {"RWY", 343}, {"S", 353}, {"SAINT", 354}, {"SE", 368}, {"SECOND", 355},
    {"SERV", 356}, {"SERVICE", 356}, {"SEVENTEENTH", 357}, {"SEVENTH", 358}, {"SEVENTIETH", 359},
    {"SEVENTY", 360}, {"SHORELINE", 361}, {"SIXTEENTH", 362}, {"SIXTH", 363}, {"SIXTIETH", 364},
    {"SIXTY", 365}, {"SKWY", 366}, {"SKYWAY", 366}, {"SNT", 354}, {"SO", 367}, {"SOU", 367},
    {"SOUT", 367}, {"SOUTH", 367}, {"SOUTHEAST", 368}, {"SOUTHWEST", 369}, {"SQ", 370},
    {"SQR", 370}, {"SQU", 370}, {"SQUARE", 370}, {"ST", 371}, {"STATE", 372}, {"STR", 373},
    {"STREET", 373}, {"STRT", 373}, {"SW", 369}, {"TE", 375}, {"TENTH", 374}, {"TER", 375},
    {"TERR", 375}, {"TERRACE", 375}, {"TERRCE", 375}, {"TFWY", 383}, {"TH", 376}, {"THE", 377},
    {"THIRD", 378}, {"THIRTEENTH", 379}, {"THIRTIETH", 380}, {"THIRTY", 381}, {"THROUGHWAY", 382},
    {"THROUGHWY", 382}, {"THRUWAY", 382}, {"THRUWY", 382}, {"THWY", 382}, {"TL", 384}, {"TNL", 385},
    {"TPKE", 386}, {"TR", 384}, {"TRAFFICWAY", 383}, {"TRAFFICWY", 383}, {"TRAIL", 384},
    {"TRL", 384}, {"TUNNEL", 385}, {"TURNPIKE", 386}, {"TWELFTH", 387}, {"TWENTIETH", 388},
    {"TWENTY", 389}, {"UNDERPASS", 390}, {"UNNAMED", 391}, {"UNP", 390}, {"US", 392}, {"W", 393},
    {"WALK", 394}, {"WALL", 395}, {"WAY", 396}, {"WE", 397}, {"WES", 397}, {"WEST", 397},
    {"WK", 394}, {"WL", 395}, {"WY", 396}, {"XPWY", 289}, {"XPY", 289},
};
