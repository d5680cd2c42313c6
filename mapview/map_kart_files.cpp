/*
 * Turns map file names into a sorted list of area names. The code table is expanded at compile
 * time into fixed-width rows, and one binary search over them gives both listing and ticking the
 * same 15-character name, which is what identifies an entry. A scan takes the first six characters
 * of a file name as the map code and counts the file whether or not it gets listed; the path scan
 * repeats this per directory until a count is above zero. The scans add to the list without
 * clearing it, so a caller that wants a fresh list clears it first.
 */
#include "mapview/map_kart_files.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "mapview/map_search.h"
#include "records/file_names.h"

namespace {

// The map data's metropolitan map codes and the areas they cover. A code whose area is not
// known here is shown as the code itself.
struct MetroName {
  // Exactly six characters, since the row builder copies six without looking for a terminator.
  const char* code;
  const char* area;  // null: the code stands for itself
};

// Must stay in ascending byte order, or the binary search misses rows. Digits sort below letters,
// so CH2_IL stands before CHA_TN. A new code also needs kKartMetroRows raised by one: a surplus
// name does not compile, and a missing one leaves a null code that the compile-time build cannot
// read. An insertion shifts the row index of every code after it.
constexpr MetroName kMetroNames[kKartMetroRows - 1] = {
    {"ABD_SD", "ABERDEEN, SD"}, {"ABE_PA", "ALLENTOWN, PA"}, {"ABI_TX", "ABILENE, TX"},
    {"ABQ_NM", "ALBUQUERQUE, NM"}, {"ABY_GA", "ALBANY, GA"}, {"AKR_OH", "AKRON, OH"},
    {"ALB_NY", "ALBANY, NY"}, {"ALT_PA", "ALTOONA, PA"}, {"ALX_LA", "ALEXANDRIA, LA"},
    {"AMA_TX", "AMARILLO, TX"}, {"ANA_CA", "ANAHEIM, CA"}, {"AND_IN", "ANDERSON, IN"},
    {"AND_SC", "ANDERSON, SC"}, {"ANN_AL", "ANNISTON, AL"}, {"APL_WI", "APPLETON, WI"},
    {"ASH_NC", "ASHEVILLE, NC"}, {"ATC_NJ", "ATLANTIC CITY, NJ"}, {"ATH_GA", "ATHENS, GA"},
    {"ATL_GA", "ATLANTA, GA"}, {"AUG_GA", "AUGUSTA, GA"}, {"AUS_TX", "AUSTIN, TX"},
    {"BAL_MD", "BALTIMORE, MD"}, {"BAT_MI", "BATTLE CREEK, MI"}, {"BFL_CA", "BAKERSFIELD, CA"},
    {"BGH_MS", nullptr}, {"BGM_NY", "BINGHAMTON, NY"}, {"BGR_ME", "BANGOR, ME"},
    {"BHM_AL", "BIRMINGHAM, AL"}, {"BIL_MT", "BILLINGS, MT"}, {"BIS_ND", "BISMARCK, ND"},
    {"BLI_WA", "BELLINGHAM, WA"}, {"BLM_IN", "BLOOMINGTON, IN"}, {"BOI_ID", "BOISE, ID"},
    {"BPA_TX", nullptr}, {"BRM_WA", "BREMERTON, WA"}, {"BRN_TX", "BROWNSVILLE, TX"},
    {"BRY_TX", "BRYAN, TX"}, {"BSN_MA", "BOSTON, MA"}, {"BTR_LA", "BATON ROUGE, LA"},
    {"BTV_VT", "BURLINGTON, VT"}, {"BUF_NY", "BUFFALO, NY"}, {"BUR_NC", "BURLINGTON, NC"},
    {"CAE_SC", "COLUMBIA, SC"}, {"CED_IA", "CEDAR RAPIDS, IA"}, {"CH2_IL", "CHICAGO, IL"},
    {"CHA_TN", "CHATTANOOGA, TN"}, {"CHI_IL", "CHICAGO, IL"}, {"CHO_VA", "CHARLOTTESVILLE, VA"},
    {"CHS_IL", nullptr}, {"CHS_SC", "CHARLESTON, SC"}, {"CHY_WY", "CHEYENNE, WY"},
    {"CIC_CA", "CHICO, CA"}, {"CLT_NC", "CHARLOTTE, NC"}, {"CLV_OH", "CLEVELAND, OH"},
    {"CMB_OH", "COLUMBUS, OH"}, {"CMI_IL", "CHAMPAIGN, IL"}, {"CNC_OH", "CINCINNATI, OH"},
    {"COL_GA", "COLUMBUS, GA"}, {"COL_MO", "COLUMBIA, MO"}, {"COR_TX", "CORPUS CHRISTI, TX"},
    {"COS_CO", "COLORADO SPRINGS, CO"}, {"CPR_WY", "CASPER, WY"}, {"CRW_WV", "CHARLESTON, WV"},
    {"CUM_MD", "CUMBERLAND, MD"}, {"DAL_TX", "DALLAS, TX"}, {"DAN_VA", "DANVILLE, VA"},
    {"DAV_IA", "DAVENPORT, IA"}, {"DAY_OH", "DAYTON, OH"}, {"DBQ_IA", "DUBUQUE, IA"},
    {"DEC_AL", "DECATUR, AL"}, {"DET_MI", "DETROIT, MI"}, {"DFW_TX", "DALLAS, TX"},
    {"DNV_CO", "DENVER, CO"}, {"DOT_AL", "DOTHAN, AL"}, {"DSM_IA", "DES MOINES, IA"},
    {"DTN_MI", nullptr}, {"DTT_MI", nullptr}, {"DUL_MN", "DULUTH, MN"},
    {"DVL_CA", nullptr}, {"EAU_WI", "EAU CLAIRE, WI"}, {"ELP_TX", "EL PASO, TX"},
    {"ERE_PA", "ERIE, PA"}, {"EUG_OR", "EUGENE, OR"}, {"EUR_CA", "EUREKA, CA"},
    {"EVV_IN", "EVANSVILLE, IN"}, {"EWR_NJ", "NEWARK, NJ"}, {"FAR_ND", "FARGO, ND"},
    {"FAY_AR", "FAYETTEVILLE, AR"}, {"FAY_NC", "FAYETTEVILLE, NC"}, {"FLL_FL", "FORT LAUDERDALE, FL"},
    {"FLO_AL", "FLORENCE, AL"}, {"FLO_SC", "FLORENCE, SC"}, {"FRE_CA", "FRESNO, CA"},
    {"FSM_AR", "FORT SMITH, AR"}, {"FTC_CO", "FORT COLLINS, CO"}, {"FTD_IA", "FORT DODGE, IA"},
    {"FTM_FL", "FORT MYERS, FL"}, {"FTP_FL", "FORT PIERCE, FL"}, {"FTW_IN", "FORT WAYNE, IN"},
    {"FTW_TX", "FORT WORTH, TX"}, {"FWB_FL", "FT WALTON BEACH, FL"}, {"GAI_FL", "GAINESVILLE, FL"},
    {"GJT_CO", "GRAND JUNCTION, CO"}, {"GRB_WI", "GREEN BAY, WI"}, {"GRF_ND", "GRAND FORKS, ND"},
    {"GRI_NE", "GRAND ISLAND, NE"}, {"GRO_NC", nullptr}, {"GRR_MI", "GRAND RAPIDS, MI"},
    {"GRY_IN", "GARY, IN"}, {"GSO_NC", "GREENSBORO, NC"}, {"GSP_SC", "GREENVILLE, SC"},
    {"GTF_MT", "GREAT FALLS, MT"}, {"HAR_CT", "HARTFORD, CT"}, {"HBG_PA", "HARRISBURG, PA"},
    {"HIC_NC", "HICKORY, NC"}, {"HMA_LA", "HOUMA, LA"}, {"HNL_HI", "HONOLULU, HI"},
    {"HOU_TX", "HOUSTON, TX"}, {"HSV_AL", "HUNTSVILLE, AL"}, {"HUN_WV", "HUNTINGTON, WV"},
    {"IAC_IA", "IOWA CITY, IA"}, {"IND_IN", "INDIANAPOLIS, IN"}, {"JAN_MS", "JACKSON, MS"},
    {"JAX_FL", "JACKSONVILLE, FL"}, {"JKB_TN", nullptr}, {"JLN_MO", "JOPLIN, MO"},
    {"JNS_WI", "JANESVILLE, WI"}, {"KCI_MO", "KANSAS CITY, MO"}, {"KKE_IL", "KANKAKEE, IL"},
    {"KNX_TN", "KNOXVILLE, TN"}, {"LA2_CA", "LOS ANGELES, CA"}, {"LAF_IN", "LAFAYETTE, IN"},
    {"LAF_LA", "LAFAYETTE, LA"}, {"LAK_FL", "LAKELAND, FL"}, {"LAN_MI", "LANSING, MI"},
    {"LAN_PA", "LANCASTER, PA"}, {"LAR_TX", "LAREDO, TX"}, {"LAS_NV", "LAS VEGAS, NV"},
    {"LAW_OK", "LAWTON, OK"}, {"LAX_CA", "LOS ANGELES, CA"}, {"LBR_NJ", nullptr},
    {"LEX_KY", "LEXINGTON, KY"}, {"LIT_AR", "LITTLE ROCK, AR"}, {"LKC_LA", "LAKE CHARLES, LA"},
    {"LMA_OH", "LIMA, OH"}, {"LNC_NE", "LINCOLN, NE"}, {"LNG_WA", "LONGVIEW, WA"},
    {"LOU_KY", "LOUISVILLE, KY"}, {"LSC_NM", "LAS CRUCES, NM"}, {"LSE_WI", "LA CROSSE, WI"},
    {"LUB_TX", "LUBBOCK, TX"}, {"LWR_KS", "LAWRENCE, KS"}, {"LYH_VA", "LYNCHBURG, VA"},
    {"MAC_GA", "MACON, GA"}, {"MEM_TN", "MEMPHIS, TN"}, {"MFR_OR", "MEDFORD, OR"},
    {"MGM_AL", "MONTGOMERY, AL"}, {"MGW_WV", "MORGANTOWN, WV"}, {"MHT_NH", "MANCHESTER, NH"},
    {"MIA_FL", "MIAMI, FL"}, {"MID_TX", "MIDLAND, TX"}, {"MKE_WI", "MILWAUKEE, WI"},
    {"MMI_FL", nullptr}, {"MNS_OH", "MANSFIELD, OH"}, {"MNT_ND", "MINOT, ND"},
    {"MOB_AL", "MOBILE, AL"}, {"MOD_CA", "MODESTO, CA"}, {"MON_LA", "MONROE, LA"},
    {"MRY_CA", "MONTEREY, CA"}, {"MSN_WI", "MADISON, WI"}, {"MSO_MT", "MISSOULA, MT"},
    {"MSP_MN", "MINNEAPOLIS, MN"}, {"NBF_MA", "NEW BEDFORD, MA"}, {"NHN_CT", "NEW HAVEN, CT"},
    {"NLN_CT", "NEW LONDON, CT"}, {"NOL_LA", "NEW ORLEANS, LA"}, {"NOR_VA", "NORFOLK, VA"},
    {"NSF_NY", nullptr}, {"NSH_TN", "NASHVILLE, TN"}, {"NVA_VA", nullptr},
    {"NY2_NY", "NEW YORK, NY"}, {"NYC_NY", "NEW YORK, NY"}, {"NYN_NY", nullptr},
    {"OCA_FL", "OCALA, FL"}, {"OKC_OK", "OKLAHOMA CITY, OK"}, {"OLY_WA", "OLYMPIA, WA"},
    {"OMA_NE", "OMAHA, NE"}, {"ORL_FL", "ORLANDO, FL"}, {"PAH_KY", "PADUCAH, KY"},
    {"PAN_FL", "PANAMA CITY, FL"}, {"PAR_WV", "PARKERSBURG, WV"}, {"PAS_MS", "PASCAGOULA, MS"},
    {"PDX_OR", "PORTLAND, OR"}, {"PHI_PA", "PHILADELPHIA, PA"}, {"PHL_PA", "PHILADELPHIA, PA"},
    {"PHX_AZ", "PHOENIX, AZ"}, {"PIA_IL", "PEORIA, IL"}, {"PIT_PA", "PITTSBURGH, PA"},
    {"PLA_ME", "PORTLAND, ME"}, {"PNS_FL", "PENSACOLA, FL"}, {"POC_ID", "POCATELLO, ID"},
    {"POU_NY", "POUGHKEEPSIE, NY"}, {"PRO_UT", "PROVO, UT"}, {"PTS_MA", "PITTSFIELD, MA"},
    {"PVD_RI", "PROVIDENCE, RI"}, {"QCY_IL", "QUINCY, IL"}, {"RAP_SD", "RAPID CITY, SD"},
    {"RCH_MN", "ROCHESTER, MN"}, {"RDD_CA", "REDDING, CA"}, {"RDU_NC", "RALEIGH, NC"},
    {"REA_PA", "READING, PA"}, {"RFD_IL", "ROCKFORD, IL"}, {"RIC_VA", "RICHMOND, VA"},
    {"RIV_CA", "RIVERSIDE, CA"}, {"RKH_SC", "ROCK HILL, SC"}, {"RKP_WA", nullptr},
    {"RNO_NV", "RENO, NV"}, {"ROA_VA", "ROANOKE, VA"}, {"ROC_NY", "ROCHESTER, NY"},
    {"SAG_MI", "SAGINAW, MI"}, {"SAL_KS", "SALINA, KS"}, {"SAL_OR", "SALEM, OR"},
    {"SAN_CA", "SAN DIEGO, CA"}, {"SAO_TX", "SAN ANGELO, TX"}, {"SAR_FL", "SARASOTA, FL"},
    {"SAT_TX", "SAN ANTONIO, TX"}, {"SAV_GA", "SAVANNAH, GA"}, {"SBA_CA", "SANTA BARBARA, CA"},
    {"SBD_IN", "SOUTH BEND, IN"}, {"SCB_NE", "SCOTTSBLUFF, NE"}, {"SCK_CA", "STOCKTON, CA"},
    {"SEA_WA", "SEATTLE, WA"}, {"SF2_CA", "SAN FRANCISCO, CA"}, {"SFO_CA", "SAN FRANCISCO, CA"},
    {"SHD_TX", nullptr}, {"SHV_LA", "SHREVEPORT, LA"}, {"SJO_CA", "SAN JOSE, CA"},
    {"SLC_UT", "SALT LAKE CITY, UT"}, {"SMF_CA", "SACRAMENTO, CA"}, {"SOU_SD", nullptr},
    {"SPO_WA", "SPOKANE, WA"}, {"SPR_IL", "SPRINGFIELD, IL"}, {"SPR_MA", "SPRINGFIELD, MA"},
    {"SPR_MO", "SPRINGFIELD, MO"}, {"STB_OH", "STEUBENVILLE, OH"}, {"STC_CA", nullptr},
    {"STC_MN", "ST. CLOUD, MN"}, {"STJ_MO", "ST. JOSEPH, MO"}, {"STL_MO", "ST. LOUIS, MO"},
    {"SUX_IA", "SIOUX CITY, IA"}, {"SWB_PA", nullptr}, {"SYR_NY", "SYRACUSE, NY"},
    {"TAM_FL", "TAMPA, FL"}, {"TER_IN", "TERRE HAUTE, IN"}, {"TEX_TX", nullptr},
    {"TLH_FL", "TALLAHASSEE, FL"}, {"TOL_OH", "TOLEDO, OH"}, {"TPK_KS", "TOPEKA, KS"},
    {"TRN_NJ", "TRENTON, NJ"}, {"TSL_AL", "TUSCALOOSA, AL"}, {"TUL_OK", "TULSA, OK"},
    {"TUS_AZ", "TUCSON, AZ"}, {"TYL_TX", "TYLER, TX"}, {"VIC_TX", "VICTORIA, TX"},
    {"VMB_NJ", nullptr}, {"VTP_CA", nullptr}, {"WAC_TX", "WACO, TX"},
    {"WAS_DC", "WASHINGTON, DC"}, {"WAT_IA", "WATERLOO, IA"}, {"WAU_WI", "WAUSAU, WI"},
    {"WCT_KS", "WICHITA, KS"}, {"WHL_WV", "WHEELING, WV"}, {"WIC_TX", "WICHITA FALLS, TX"},
    {"WIL_DE", "WILMINGTON, DE"}, {"WIL_NC", "WILMINGTON, NC"}, {"WOR_MA", "WORCESTER, MA"},
    {"WPT_PA", "WILLIAMSPORT, PA"}, {"WSH_DC", "WASHINGTON, DC"}, {"YKM_WA", "YAKIMA, WA"},
    {"YRK_PA", "YORK, PA"}, {"YTN_OH", "YOUNGSTOWN, OH"}, {"YUB_CA", "YUBA CITY, CA"},
    {"YUM_AZ", "YUMA, AZ"},
};

// Runs at compile time, so the table needs no start-up step and exists before any code can ask for
// it.
constexpr std::array<KartMetroRow, kKartMetroRows> build_rows() {
  std::array<KartMetroRow, kKartMetroRows> rows{};
  // Stops one short of the row count; the last row keeps the zeros it was initialised with.
  for (int i = 0; i < kKartMetroRows - 1; ++i) {
    KartMetroRow& r = rows[static_cast<std::size_t>(i)];
    const MetroName& m = kMetroNames[i];
    // BGH_MS, for instance, has no area and gets its own code as the area text, so it can still be
    // found and listed.
    const char* area = m.area ? m.area : m.code;
    for (int k = 0; k < kKartCodeSize; ++k) r.code[k] = m.code[k];
    r.zero = 0;
    // Both loops share k: the first stops at the terminator or at 20 characters, and the second
    // fills what is left. "ABERDEEN, SD" has 12 characters and gets 8 blanks; "COLORADO SPRINGS,
    // CO" fills all 20. The field therefore has no terminator, and its readers must go by its
    // length.
    int k = 0;
    for (; k < kKartAreaSize && area[k] != '\0'; ++k) r.area[k] = area[k];
    for (; k < kKartAreaSize; ++k) r.area[k] = ' ';
  }
  return rows;
}

constexpr std::array<KartMetroRow, kKartMetroRows> kMetroRows = build_rows();

// Compares six raw bytes as unsigned values, case included. Both pointers need six readable bytes,
// because a zero byte does not end the comparison.
int compare_code(const char* a, const char* b) { return std::memcmp(a, b, kKartCodeSize); }

}  // namespace

// The rows are constant and last for the whole program, so the pointer never goes stale and must
// not be freed.
const KartMetroRow* map_kart_metro_table() { return kMetroRows.data(); }

void map_kart_metro_lookup(const char* code, char out_name[kKartListNameSize + 1], int& found, std::int16_t& row) {
  // Over all rows, the empty last one too: only a code above every other could reach it, and
  // that code compares greater than its zeros.
  int lo = 0, hi = kKartMetroRows - 1;
  // Keeps the rule that a match, if there is one, lies within lo to hi. With 284 rows the first
  // probe is row 141, and nine probes are the most it can take.
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = compare_code(code, kMetroRows[static_cast<std::size_t>(mid)].code);
    if (c == 0) {
      // The area's blank padding comes along, so a short name such as "LIMA, OH" arrives with 7
      // trailing blanks. Names from this branch are always 15 characters long, which the
      // comparisons in the list rely on.
      std::memcpy(out_name, kMetroRows[static_cast<std::size_t>(mid)].area, kKartListNameSize);
      out_name[kKartListNameSize] = '\0';
      found = 1;
      row = static_cast<std::int16_t>(mid);
      return;
    }
    // The probed row is left out on either side, so the range shrinks each time and the loop ends.
    // Six zero bytes sort below every real code: the probes go 141, 70, 34, 16, 7, 3, 1, 0, then
    // hi becomes -1 and nothing is found.
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  // Unlike a name from the table, this one is not padded to 15; the bytes after its terminator are
  // left as the caller had them.
  std::memcpy(out_name, code, kKartCodeSize);
  out_name[kKartCodeSize] = '\0';
  found = 0;
  row = -1;
}

// ---- The map list ---------------------------------------------------------------------------

void map_kart_list_clear(KartMapList& list) { list.entries.clear(); }

// The result does not say why nothing was added: a full list, an unknown code and a repeated area
// all give 0. An insertion can move the entries in memory, so pointers into the list do not
// survive a successful call.
int map_kart_list_add(KartMapList& list, const char* code) {
  if (list.entries.size() >= static_cast<std::size_t>(kKartListMax)) return 0;
  KartMapEntry e;
  int found = 0;
  map_kart_metro_lookup(code, e.name, found, e.row);
  if (!found) return 0;
  // Finds the first entry not below the new name, which is both its insertion point and the one
  // place a duplicate could be. This holds only while the list is sorted, so entries put in by
  // other means must keep the order.
  auto at = std::lower_bound(list.entries.begin(), list.entries.end(), e, [](const KartMapEntry& a, const KartMapEntry& b) {
    return std::memcmp(a.name, b.name, kKartListNameSize) < 0;
  });
  // Two codes of one area: the one found first stands for it.
  if (at != list.entries.end() && std::memcmp(at->name, e.name, kKartListNameSize) == 0) return 0;
  // Inserting at the found place keeps the list sorted without a separate sort. The comparison
  // covers 15 characters, just enough to keep "FAYETTEVILLE, AR" and "FAYETTEVILLE, NC" apart, as
  // they first differ at the fifteenth.
  list.entries.insert(at, e);
  return 1;
}

// Matches by area name instead of by code, so a chosen LA2_CA ticks the Los Angeles entry even
// when that entry was made from LAX_CA.
void map_kart_list_mark(KartMapList& list, const char* names, int slots, int slot_size) {
  // Clearing comes first as a pass of its own; done inside the loop over the slots, it would undo
  // the ticks of earlier slots.
  for (KartMapEntry& e : list.entries) e.selected = 0;
  for (int i = 0; i < slots; ++i) {
    // The slots lie back to back: with 9-byte slots, slot 2 starts at byte 18. A slot must hold at
    // least six bytes, as the lookup reads that many.
    const char* code = names + static_cast<std::ptrdiff_t>(i) * slot_size;
    if (code[0] == '\0') continue;
    char name[kKartListNameSize + 1] = {};
    int found = 0;
    std::int16_t row = -1;
    map_kart_metro_lookup(code, name, found, row);
    // A code the table does not know comes back as six characters and a terminator, while listed
    // names are padded to 15, so it ticks nothing.
    for (KartMapEntry& e : list.entries)
      if (std::strncmp(e.name, name, kKartListNameSize) == 0) e.selected = 1;
  }
}

// ---- The search for map files ---------------------------------------------------------------

namespace {

// The longest file name that counts as a map file: six characters of map code and ".ANN".
constexpr std::size_t kMapFileNameMax = 10;

}  // namespace

int map_kart_scan_dir(KartMapList& list, const std::string& dir, std::string& out_dir) {
  char pattern[kFilPathSize];
  // An empty pattern is taken as a directory that cannot be searched and gives 0, leaving the list
  // and out_dir alone.
  fil_make_path(dir.c_str(), "*", 'a', pattern);
  if (pattern[0] == '\0') return 0;
  int found = 0;
  FileEntry entry{};
  // The first call passes the pattern and the later ones pass null to continue the same search;
  // any result other than 0 ends it.
  for (int rc = fil_find_file(pattern, 0, &entry); rc == 0; rc = fil_find_file(nullptr, 0, &entry)) {
    // The length is bounded by the field, so a name that fills it without a terminator is not read
    // past its end.
    const std::size_t n = strnlen(entry.name, sizeof entry.name);
    if (n > kMapFileNameMax) continue;
    // Counted before the listing is tried, so unknown codes, repeated areas and a full list do not
    // lower the result.
    ++found;
    if (list.entries.size() < static_cast<std::size_t>(kKartListMax)) {
      // Six bytes without a terminator, which is all the lookup needs. A shorter file name leaves
      // zeros at the end: "A.ANN" fills five bytes and keeps one zero.
      char code[kKartCodeSize] = {};
      std::memcpy(code, entry.name, std::min<std::size_t>(n, kKartCodeSize));
      map_kart_list_add(list, code);
    }
  }
  if (found == 0) return 0;
  out_dir = dir;
  // Makes the result ready for a file name to be appended: "C:\MAPS" becomes "C:\MAPS\", while
  // "C:" and "\" stay as they are.
  if (!out_dir.empty() && out_dir.back() != '\\' && out_dir.back() != ':') out_dir += '\\';
  return found;
}

int map_kart_scan_path(KartMapList& list, std::string& out_dir) {
  int found = 0;
  map_search_dirs(
      [&](const std::string& dir) {
        // Overwrites the count instead of adding to it, which loses nothing because the search
        // goes on only after a 0.
        found = map_kart_scan_dir(list, dir, out_dir);
        // True asks for the next directory. The test is on files, not entries, so a directory
        // holding only codes outside the table also ends the search, with no entry added.
        return found == 0;
      },
      kKartPathEntryMax - 1, PathSplit::KartMaps);
  return found;
}
