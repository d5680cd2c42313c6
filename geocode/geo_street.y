/* Grammar of street names under the North-American address convention. bison turns it into
   the tables of a deterministic LALR(1) parser at build time. There is no error production:
   a text the grammar does not take fails the parse, and the convention then takes the whole
   text as the name. */
%code requires {
#include "geocode/geo_street.h"
}
%code {
#include <cstring>
#include <new>

#include "geocode/geo_util.h"

// The stacks start with room for 15 entries.
#define YYINITDEPTH 15

using Part = GeoValuePart;

// The parts one parse makes, in chunks that never move: a value points into them until the parse
// ends. The first chunk lives with the parse; a text long enough to need more takes them from
// the heap, and when none can be had the parse fails as when its stacks cannot be had.
struct GeoPartPool {
  static constexpr int kChunk = 32;
  struct Chunk {
    Part part[kChunk];
    Chunk* next;
  };
  Chunk first;
  Chunk* last = &first;
  int used = 0;  // parts taken from the last chunk
  bool failed = false;
  Part spare;  // handed out once failed, so that the actions still have somewhere to write

  GeoPartPool() { first.next = nullptr; }
  ~GeoPartPool() {
    for (Chunk* c = first.next; c;) {
      Chunk* n = c->next;
      geoRelease(c);
      c = n;
    }
  }
  GeoPartPool(const GeoPartPool&) = delete;
  GeoPartPool& operator=(const GeoPartPool&) = delete;

  Part* take() {
    if (used == kChunk) {
      void* p = failed ? nullptr : geoAlloc(sizeof(Chunk));
      if (!p) {
        failed = true;
        return &spare;
      }
      Chunk* c = new (p) Chunk;
      c->next = nullptr;
      last->next = c;
      last = c;
      used = 0;
    }
    return &last->part[used++];
  }
};

namespace {

int yylex(GeoValue* value, GeoScanState* state);
void yyerror(GeoScanState*, const char*) {}  // the parse fails quietly; the caller falls back

// The text may be the very one written to (a failed pool hands out its one spare part).
void put(char* out, const char* text) {
  std::size_t n = std::strlen(text);
  if (n > kGeoPartLength - 1) n = kGeoPartLength - 1;
  std::memmove(out, text, n);
  out[n] = 0;
}

const Part kEmpty{};

GeoValue one(const Part& p) { return GeoValue{{&p, &kEmpty}}; }
GeoValue two(const Part& first, const Part& second) { return GeoValue{{&first, &second}}; }

// A new part of the given forms.
const Part& part_of(GeoScanState* st, const char* full, const char* abbr, int flag) {
  Part* p = st->parts->take();
  put(p->full, full);
  put(p->abbr, abbr);
  p->flag = static_cast<std::int16_t>(flag);
  return *p;
}
// A value with one part of the given forms.
GeoValue forms(GeoScanState* st, const char* full, const char* abbr, int flag) {
  return one(part_of(st, full, abbr, flag));
}
GeoValue plain(GeoScanState* st, const char* text) { return forms(st, text, text, 0); }

// The forms of every token kind, with flag 0 and with flag 1, made once: a keyword takes no copy.
struct TokenParts {
  Part part[2][kGeoTokenCount];
  TokenParts() {
    for (int flag = 0; flag < 2; ++flag)
      for (int k = 0; k < kGeoTokenCount; ++k) {
        Part& p = part[flag][k];
        p = Part{};
        put(p.full, kGeoTokenForms[k].full);
        put(p.abbr, kGeoTokenForms[k].abbr);
        p.flag = static_cast<std::int16_t>(flag);
      }
  }
};
GeoValue token_forms(int token, bool flag) {
  static const TokenParts parts;
  return one(parts.part[flag ? 1 : 0][token - kGeoFirstToken]);
}

// Joins two single parts with a blank.
const Part& join(GeoScanState* st, const Part& a, const Part& b) {
  Part* r = st->parts->take();
  geoJoinValues(r, &a, &b, ' ');
  return *r;
}
// Joins with a blank, leaving out a first part that is empty.
const Part& join_nonempty(GeoScanState* st, const Part& a, const Part& b) {
  if (a.full[0] == 0 && a.abbr[0] == 0) return b;
  if (b.full[0] == 0 && b.abbr[0] == 0) return a;
  return join(st, a, b);
}
const Part& concat(GeoScanState* st, const Part& a, const Part& b) {
  Part* r = st->parts->take();
  geoJoinValues(r, &a, &b, 0);
  return *r;
}

// A direction or interstate word as a name: its abbreviated form when it was short.
const Part& short_as_name(GeoScanState* st, const Part& p) {
  const char* text = p.flag ? p.abbr : p.full;
  return part_of(st, text, text, 0);
}

// Stores one alternative into the working parse; the last one stored is the result.
void store(GeoScanState* st, const Part& prefix, const Part& prefix_type, const char* name, const Part& lead,
           const Part& suffix, int weight) {
  GeoStreetParse* w = st->work;
  put(w->text[kGeoParsePrefix], prefix.full);
  put(w->text[kGeoParsePrefix + kGeoParseAbbrev], prefix.abbr);
  put(w->text[kGeoParsePrefixType], prefix_type.full);
  put(w->text[kGeoParsePrefixType + kGeoParseAbbrev], prefix_type.abbr);
  put(w->text[kGeoParseName], name);
  put(w->text[kGeoParseName + kGeoParseAbbrev], name);
  put(w->text[kGeoParseType], lead.full);
  put(w->text[kGeoParseType + kGeoParseAbbrev], lead.abbr);
  put(w->text[kGeoParseSuffix], suffix.full);
  put(w->text[kGeoParseSuffix + kGeoParseAbbrev], suffix.abbr);
  w->weight = static_cast<std::int16_t>(weight);
}

// The suffix part as one text: its two parts joined by a blank, the first left out when empty.
const Part& suffix_whole(GeoScanState* st, const GeoValue& s) { return join_nonempty(st, *s.part[0], *s.part[1]); }

const Part& the_with(GeoScanState* st, const Part& direction) {
  const Part& the = *plain(st, "THE").part[0];
  return join(st, the, direction);
}

}  // namespace
}

%define api.pure full
%define api.value.type {GeoValue}
%define api.token.prefix {GT_}
%param {GeoScanState* state}
%expect 0

%token ACCESS 257
%token AL 258
%token ALLEY 259
%token ARC 260
%token ARCADE 261
%token AVENUE 262
%token BOULEVARD 263
%token BR 264
%token BRANCH 265
%token BRIDGE 266
%token BYPASS 267
%token CANAL 268
%token CAUSEWAY 269
%token CENTER 270
%token CIRCLE 271
%token COMMON 272
%token COMMONS 273
%token CORNER 274
%token COURT 275
%token COVE 276
%token CRESCENT 277
%token CROSSING 278
%token DE_LA 279
%token DRIVE 280
%token DRIVEWAY 281
%token E 282
%token EAST 283
%token EIGHTEENTH 284
%token EIGHTH 285
%token EIGHTIETH 286
%token EIGHTY 287
%token ELEVENTH 288
%token EXPRESSWAY 289
%token EXTENSION 290
%token FIFTEENTH 291
%token FIFTH 292
%token FIFTIETH 293
%token FIFTY 294
%token FIRST 295
%token FORK 296
%token FORTIETH 297
%token FORTY 298
%token FOURTEENTH 299
%token FOURTH 300
%token FREEWAY 301
%token FRONTAGE 302
%token GAP 303
%token GARDEN 304
%token GARDENS 305
%token HIGHWAY 306
%token HYPHEN 307
%token I 308
%token INTEGER 309
%token INTERSTATE 310
%token LA 311
%token LANE 312
%token LOOP 313
%token MALL 314
%token MANOR 315
%token MEWS 316
%token MOTORWAY 317
%token MOUNT 318
%token N 319
%token ND 320
%token NINETEENTH 321
%token NINETIETH 322
%token NINETY 323
%token NINTH 324
%token NO 325
%token NORTH 326
%token NORTHEAST 327
%token NORTHWEST 328
%token NOT_EINSW 329
%token NUMBER 330
%token OF_THE 331
%token OVAL 332
%token OVERPASS 333
%token PARK 334
%token PARKWAY 335
%token PASS 336
%token PATH 337
%token PIKE 338
%token PLACE 339
%token PLAZA 340
%token POINT 341
%token RAILROAD 342
%token RAILWAY 343
%token RAMP 344
%token RD 345
%token RIGHT_OF_WAY 346
%token RIVER 347
%token ROAD 348
%token ROADWAY 349
%token ROUTE 350
%token RUE 351
%token RUN 352
%token S 353
%token SAINT 354
%token SECOND 355
%token SERVICE 356
%token SEVENTEENTH 357
%token SEVENTH 358
%token SEVENTIETH 359
%token SEVENTY 360
%token SHORELINE 361
%token SIXTEENTH 362
%token SIXTH 363
%token SIXTIETH 364
%token SIXTY 365
%token SKYWAY 366
%token SOUTH 367
%token SOUTHEAST 368
%token SOUTHWEST 369
%token SQUARE 370
%token ST 371
%token STATE 372
%token STREET 373
%token TENTH 374
%token TERRACE 375
%token TH 376
%token THE 377
%token THIRD 378
%token THIRTEENTH 379
%token THIRTIETH 380
%token THIRTY 381
%token THROUGHWAY 382
%token TRAFFICWAY 383
%token TRAIL 384
%token TUNNEL 385
%token TURNPIKE 386
%token TWELFTH 387
%token TWENTIETH 388
%token TWENTY 389
%token UNDERPASS 390
%token UNNAMED 391
%token US 392
%token W 393
%token WALK 394
%token WALL 395
%token WAY 396
%token WEST 397
%token WORD 398

%start street_text

%%

street_text
  : named_street | ordinal_street | the_street | route_street | direction_street
  | prefix_type_street | designated_street ;

named_street
  : direction name_words suffix_part { store(state, *$1.part[0], kEmpty, $2.part[0]->full, *$3.part[0], *$3.part[1], 5); }
  | direction name_words { store(state, *$1.part[0], kEmpty, $2.part[0]->full, kEmpty, kEmpty, 5); }
  | name_words suffix_part { store(state, kEmpty, kEmpty, $1.part[0]->full, *$2.part[0], *$2.part[1], 5); }
  | name_words { store(state, kEmpty, kEmpty, $1.part[0]->full, kEmpty, kEmpty, 5); }
  ;

ordinal_street
  : direction ordinal suffix_part { store(state, *$1.part[0], kEmpty, $2.part[0]->full, *$3.part[0], *$3.part[1], 5); }
  | direction ordinal { store(state, *$1.part[0], kEmpty, $2.part[0]->full, kEmpty, kEmpty, 5); }
  | ordinal suffix_part { store(state, kEmpty, kEmpty, $1.part[0]->full, *$2.part[0], *$2.part[1], 5); }
  | ordinal { store(state, kEmpty, kEmpty, $1.part[0]->full, kEmpty, kEmpty, 5); }
  ;

the_street
  : THE direction name_words suffix_part { store(state, kEmpty, the_with(state, *$2.part[0]), $3.part[0]->full, suffix_whole(state, $4), kEmpty, 5); }
  | THE direction name_words { store(state, kEmpty, the_with(state, *$2.part[0]), $3.part[0]->full, kEmpty, kEmpty, 5); }
  | THE name_words suffix_part { store(state, kEmpty, *plain(state, "THE").part[0], $2.part[0]->full, suffix_whole(state, $3), kEmpty, 5); }
  | THE name_words { store(state, kEmpty, *plain(state, "THE").part[0], $2.part[0]->full, kEmpty, kEmpty, 5); }
  ;

route_street
  : route_system number ramp_part { store(state, *$1.part[0], kEmpty, $2.part[0]->full, *$3.part[0], *$3.part[1], 5); }
  | route_system number RAMP { store(state, *$1.part[0], kEmpty, $2.part[0]->full, kEmpty, *forms(state, "RAMP", "RMP", 0).part[0], 5); }
  | route_system number { store(state, *$1.part[0], kEmpty, $2.part[0]->full, kEmpty, kEmpty, 5); }
  ;

direction_street
  : direction street_type { store(state, kEmpty, kEmpty, short_as_name(state, *$1.part[0]).full, kEmpty, *$2.part[0], $1.part[0]->flag ? 1 : 5); }
  | direction street_type direction
      { store(state, kEmpty, kEmpty, short_as_name(state, *$1.part[0]).full, kEmpty, join(state, *$2.part[0], *$3.part[0]),
              ($1.part[0]->flag || $3.part[0]->flag) ? 1 : 5); }
  | direction direction street_type
      { store(state, *$1.part[0], kEmpty, short_as_name(state, *$2.part[0]).full, kEmpty, *$3.part[0],
              ($1.part[0]->flag || $2.part[0]->flag) ? 1 : 5); }
  | interstate street_type { store(state, kEmpty, kEmpty, short_as_name(state, *$1.part[0]).full, kEmpty, *$2.part[0], 5); }
  | interstate street_type direction
      { store(state, kEmpty, kEmpty, short_as_name(state, *$1.part[0]).full, kEmpty, join(state, *$2.part[0], *$3.part[0]),
              $1.part[0]->flag ? 1 : 5); }
  | direction interstate street_type
      { store(state, *$1.part[0], kEmpty, short_as_name(state, *$2.part[0]).full, kEmpty, *$3.part[0], $2.part[0]->flag ? 1 : 5); }
  ;

prefix_type_street
  : direction prefix_type name_words suffix_part
      { store(state, *$1.part[0], kEmpty, join(state, *$2.part[0], *$3.part[0]).full, *$4.part[0], *$4.part[1], 5); }
  | direction prefix_type name_words { store(state, *$1.part[0], kEmpty, join(state, *$2.part[0], *$3.part[0]).full, kEmpty, kEmpty, 5); }
  | prefix_type name_words suffix_part { store(state, kEmpty, kEmpty, join(state, *$1.part[0], *$2.part[0]).full, *$3.part[0], *$3.part[1], 5); }
  | prefix_type name_words { store(state, kEmpty, kEmpty, join(state, *$1.part[0], *$2.part[0]).full, kEmpty, kEmpty, 5); }
  ;

designated_street
  : direction designation_type designation { store(state, join(state, *$1.part[0], *$2.part[0]), kEmpty, $3.part[0]->full, kEmpty, kEmpty, 5); }
  | designation_type direction_letter { store(state, *$1.part[0], kEmpty, $2.part[0]->abbr, kEmpty, kEmpty, 1); }
  | designation_type designation direction { store(state, *$1.part[0], kEmpty, $2.part[0]->full, kEmpty, *$3.part[0], $3.part[0]->flag ? 1 : 5); }
  | designation_type designation { store(state, *$1.part[0], kEmpty, $2.part[0]->full, kEmpty, kEmpty, 5); }
  ;

designation
  : number { $$ = $1; }
  | designation_letter { $$ = $1; }
  | number designation_letter { $$ = one(join(state, *$1.part[0], *$2.part[0])); }
  ;

name_words
  : name_words name_word { $$ = one(join(state, *$1.part[0], *$2.part[0])); }
  | name_word { $$ = $1; }
  ;

suffix_part
  : street_type { $$ = two(kEmpty, *$1.part[0]); }
  | direction { $$ = two(kEmpty, *$1.part[0]); }
  | street_type direction { $$ = two(kEmpty, join(state, *$1.part[0], *$2.part[0])); }
  | street_type street_type { $$ = two(kEmpty, join(state, *$1.part[0], *$2.part[0])); }
  | street_type street_type direction { $$ = two(kEmpty, join(state, join(state, *$1.part[0], *$2.part[0]), *$3.part[0])); }
  | street_type ACCESS { $$ = two(join(state, *$1.part[0], *token_forms(GT_ACCESS, 0).part[0]), kEmpty); }
  | ramp_part { $$ = $1; }
  | street_type ramp_part { $$ = two(join(state, *$1.part[0], *$2.part[0]), *$2.part[1]); }
  | ramp_part direction { $$ = two(*$1.part[0], join(state, *$1.part[1], *$2.part[0])); }
  ;

name_word
  : name_type_word { $$ = $1; }
  | DE_LA { $$ = plain(state, "DE LA"); }
  | OF_THE { $$ = plain(state, "OF THE"); }
  | WORD { $$ = $1; }
  ;

street_type : short_type { $$ = $1; } | long_type { $$ = $1; } ;

ramp_part
  : ACCESS access_type { $$ = two(*token_forms(GT_ACCESS, 0).part[0], *$2.part[0]); }
  | FRONTAGE frontage_type { $$ = two(*token_forms(GT_FRONTAGE, 0).part[0], *$2.part[0]); }
  | SERVICE service_type { $$ = two(*token_forms(GT_SERVICE, 0).part[0], *$2.part[0]); }
  ;

direction : direction_word { $$ = $1; } | direction_letter { $$ = $1; } ;

route_system
  : interstate { $$ = forms(state, "INTERSTATE", "I", $1.part[0]->flag); }
  | US highway_word { $$ = forms(state, "US", "US", 0); }
  | US { $$ = forms(state, "US", "US", 0); }
  | state_word highway_word { $$ = forms(state, "HIGHWAY", "HWY", 0); }
  | highway_word { $$ = forms(state, "HIGHWAY", "HWY", 0); }
  ;

state_word : STATE | ST ;
highway_word : FREEWAY | HIGHWAY ;

number : INTEGER { $$ = plain(state, $1.part[0]->full); } ;

ordinal
  : ordinal_words { $$ = $1; }
  | number ordinal_suffix { $$ = one(concat(state, *$1.part[0], *$2.part[0])); }
  ;

ordinal_words
  : unit_ordinal { $$ = $1; }
  | teen_ordinal { $$ = $1; }
  | tens_ordinal { $$ = $1; }
  | tens_word unit_ordinal { $$ = one(concat(state, *$1.part[0], *$2.part[0])); }
  ;

designation_letter : NOT_EINSW { $$ = plain(state, $1.part[0]->full); } | I { $$ = plain(state, "I"); } ;

direction_word
  : NORTH { $$ = token_forms(GT_NORTH, 0); } | NORTHEAST { $$ = token_forms(GT_NORTHEAST, 0); }
  | EAST { $$ = token_forms(GT_EAST, 0); } | SOUTHEAST { $$ = token_forms(GT_SOUTHEAST, 0); }
  | SOUTH { $$ = token_forms(GT_SOUTH, 0); } | SOUTHWEST { $$ = token_forms(GT_SOUTHWEST, 0); }
  | WEST { $$ = token_forms(GT_WEST, 0); } | NORTHWEST { $$ = token_forms(GT_NORTHWEST, 0); }
  ;

direction_letter
  : E { $$ = token_forms(GT_EAST, 1); } | N { $$ = token_forms(GT_NORTH, 1); }
  | S { $$ = token_forms(GT_SOUTH, 1); } | W { $$ = token_forms(GT_WEST, 1); }
  ;

interstate : INTERSTATE { $$ = forms(state, "INTERSTATE", "I", 0); } | I { $$ = forms(state, "INTERSTATE", "I", 1); } ;

name_type_word
  : ARCADE { $$ = $1; } | BRANCH { $$ = $1; } | BRIDGE { $$ = $1; } | CANAL { $$ = $1; }
  | CENTER { $$ = $1; } | COMMON { $$ = $1; } | COMMONS { $$ = $1; } | CORNER { $$ = $1; }
  | COVE { $$ = $1; } | CRESCENT { $$ = $1; } | CROSSING { $$ = $1; } | FORK { $$ = $1; }
  | GARDEN { $$ = $1; } | GARDENS { $$ = $1; } | MALL { $$ = $1; } | MANOR { $$ = $1; }
  | MEWS { $$ = $1; } | OVAL { $$ = $1; } | PARK { $$ = $1; } | PASS { $$ = $1; }
  | PATH { $$ = $1; } | PIKE { $$ = $1; } | PLAZA { $$ = $1; } | POINT { $$ = $1; }
  | RAILROAD { $$ = $1; } | RAILWAY { $$ = forms(state, "RAILROAD", "RR", 0); } | RIVER { $$ = $1; }
  | SHORELINE { $$ = $1; } | SQUARE { $$ = $1; } | TUNNEL { $$ = $1; } | TURNPIKE { $$ = $1; }
  | WALK { $$ = $1; } | WALL { $$ = $1; }
  ;

prefix_type
  : AL { $$ = forms(state, "AL", "AL", 1); } | ALLEY { $$ = $1; } | AVENUE { $$ = $1; } | BOULEVARD { $$ = $1; }
  | LA { $$ = forms(state, "LA", "LA", 1); } | MOUNT { $$ = $1; } | RUE { $$ = $1; }
  | SAINT { $$ = $1; } | ST { $$ = forms(state, "SAINT", "ST", 1); }
  ;

designation_type
  : AL { $$ = forms(state, "ALLEY", "AL", 1); } | ALLEY { $$ = $1; } | AVENUE { $$ = $1; }
  | BOULEVARD { $$ = $1; } | ROAD { $$ = $1; } | ROUTE { $$ = $1; } | RD { $$ = forms(state, "ROAD", "RD", 1); }
  ;

long_type
  : ALLEY { $$ = $1; } | ARC { $$ = $1; } | AVENUE { $$ = $1; } | BOULEVARD { $$ = $1; }
  | BYPASS { $$ = $1; } | CAUSEWAY { $$ = $1; } | CIRCLE { $$ = $1; } | COURT { $$ = $1; }
  | DRIVE { $$ = $1; } | DRIVEWAY { $$ = $1; } | EXPRESSWAY { $$ = $1; } | EXTENSION { $$ = $1; }
  | FREEWAY { $$ = $1; } | HIGHWAY { $$ = $1; } | LANE { $$ = $1; } | LOOP { $$ = $1; }
  | MOTORWAY { $$ = $1; } | OVERPASS { $$ = $1; } | PARKWAY { $$ = $1; } | PLACE { $$ = $1; }
  | RAMP { $$ = $1; } | RIGHT_OF_WAY { $$ = $1; } | ROAD { $$ = $1; } | RUN { $$ = $1; }
  | SKYWAY { $$ = $1; } | STREET { $$ = $1; } | TERRACE { $$ = $1; } | THROUGHWAY { $$ = $1; }
  | TRAFFICWAY { $$ = $1; } | TRAIL { $$ = $1; } | UNDERPASS { $$ = $1; } | WAY { $$ = $1; }
  ;

short_type
  : AL { $$ = forms(state, "ALLEY", "AL", 1); } | LA { $$ = forms(state, "LANE", "LN", 1); }
  | RD { $$ = forms(state, "ROAD", "RD", 1); } | ST { $$ = forms(state, "STREET", "ST", 1); }
  ;

access_type
  : AVENUE { $$ = $1; } | LA { $$ = forms(state, "LANE", "LN", 1); } | LANE { $$ = $1; } | RAMP { $$ = $1; }
  | RD { $$ = forms(state, "ROAD", "RD", 1); } | ROAD { $$ = $1; } | ST { $$ = forms(state, "STREET", "ST", 1); } | STREET { $$ = $1; }
  ;

frontage_type
  : RD { $$ = forms(state, "ROAD", "RD", 1); } | ROAD { $$ = $1; } | ST { $$ = forms(state, "STREET", "ST", 1); } | STREET { $$ = $1; }
  ;

service_type
  : LA { $$ = forms(state, "LANE", "LN", 1); } | LANE { $$ = $1; } | LOOP { $$ = $1; } | RAMP { $$ = $1; }
  | RD { $$ = forms(state, "ROAD", "RD", 1); } | ROAD { $$ = $1; } | ST { $$ = forms(state, "STREET", "ST", 1); }
  | STREET { $$ = $1; } | WAY { $$ = $1; }
  ;

unit_ordinal
  : FIRST { $$ = plain(state, "1ST"); } | SECOND { $$ = plain(state, "2ND"); } | THIRD { $$ = plain(state, "3RD"); }
  | FOURTH { $$ = plain(state, "4TH"); } | FIFTH { $$ = plain(state, "5TH"); } | SIXTH { $$ = plain(state, "6TH"); }
  | SEVENTH { $$ = plain(state, "7TH"); } | EIGHTH { $$ = plain(state, "8TH"); } | NINTH { $$ = plain(state, "9TH"); }
  ;

teen_ordinal
  : TENTH { $$ = plain(state, "10TH"); } | ELEVENTH { $$ = plain(state, "11TH"); } | TWELFTH { $$ = plain(state, "12TH"); }
  | THIRTEENTH { $$ = plain(state, "13TH"); } | FOURTEENTH { $$ = plain(state, "14TH"); } | FIFTEENTH { $$ = plain(state, "15TH"); }
  | SIXTEENTH { $$ = plain(state, "16TH"); } | SEVENTEENTH { $$ = plain(state, "17TH"); } | EIGHTEENTH { $$ = plain(state, "18TH"); }
  | NINETEENTH { $$ = plain(state, "19TH"); }
  ;

tens_ordinal
  : TWENTIETH { $$ = plain(state, "20TH"); } | THIRTIETH { $$ = plain(state, "30TH"); } | FORTIETH { $$ = plain(state, "40TH"); }
  | FIFTIETH { $$ = plain(state, "50TH"); } | SIXTIETH { $$ = plain(state, "60TH"); } | SEVENTIETH { $$ = plain(state, "70TH"); }
  | EIGHTIETH { $$ = plain(state, "80TH"); } | NINETIETH { $$ = plain(state, "90TH"); }
  ;

tens_word
  : TWENTY { $$ = plain(state, "2"); } | THIRTY { $$ = plain(state, "3"); } | FORTY { $$ = plain(state, "4"); }
  | FIFTY { $$ = plain(state, "5"); } | SIXTY { $$ = plain(state, "6"); } | SEVENTY { $$ = plain(state, "7"); }
  | EIGHTY { $$ = plain(state, "8"); } | NINETY { $$ = plain(state, "9"); }
  ;

ordinal_suffix
  : ST { $$ = plain(state, "ST"); } | ND { $$ = plain(state, "ND"); } | RD { $$ = plain(state, "RD"); } | TH { $$ = plain(state, "TH"); }
  ;

%%

namespace {

int yylex(GeoValue* value, GeoScanState* state) {
  int token = geoScanToken(state);
  if (token == 0) return 0;
  if (token == kGeoTokenWord || token == kGeoTokenInteger)
    *value = plain(state, state->token);
  else
    *value = token_forms(token, false);
  return token;
}

}  // namespace

int geoParseDriver(GeoScanState* state) {
  GeoPartPool parts;
  state->parts = &parts;
  const int r = yyparse(state);
  state->parts = nullptr;
  return r == 0 && !parts.failed ? 0 : 1;
}
