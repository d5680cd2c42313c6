// The four pages of the location editor and what each keeps from one run to the next while the
// user moves between records: its form (with the variables its fields are bound to) and a
// store error that keeps the user's typing on screen. Internal to the editor and its tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/form.h"
#include "records/location_record.h"
#include "locations/ui/ui_text.h"
#include "shell/frm_language.h"

// The read-only ID field of every page: Enter or a click asks for another ID (302).
extern const kit::FieldFuncs LocIdButton;

struct LocInfoState {
  FormPtr form;
  struct Buffer {
    char id[8], type[3], tz[3], identifier[24], address[3][32], city[16], state[2], zip[10];
    char comment[3][32], node[8], node_name[22], node_city[16], node_state[2], plot[1];
    std::int32_t latitude, longitude;  // longitude east positive: the record's negated
    char directions[6][72];
  } buf{};
  // What the field checks compare against: the node and coordinates last accepted.
  char held_node[8] = {};
  std::int32_t held_lat = 0, held_lon = 0;
  bool is_new = false;
};

struct LocWindowsState {
  FormPtr form;
  struct Window {
    char open[4], close[4], days[7][4], ps[1], before[4], after[4];
  };
  // The fields' variables; times are four digits without the colon (the field shows it).
  struct Buffer {
    char id[8], priority[1], balance[1], route_class[22], show_defaults[3];
    char trailers[10][4];
    Window windows[6];
    char dispatch_open[4], dispatch_close[4], dispatch_days[7][4];
    char class_code[7][4], quantity[7][4], rate[7][5];
    char base_time[4], drop_time[4], drop_store[1], first_last[1], split_by[3];
    std::int16_t max_deliveries;
    char ltl_low[5], ltl_high[5], ltl_min[5];
    std::int16_t min_primary;
  } buf{};
  bool store_error = false;
  int current_class = 0;  // 0..8, while the page runs
};

struct LocZonesState {
  FormPtr form;
  struct ZoneRow {
    char zone[3], origin[8], destination[8], street[8], mall[8];
    std::int16_t mall_seq, street_seq;
  };
  struct RushRow {
    char from[4], to[4], days[7][1], direction[4], cutover[4];
    std::int16_t penalty;
  };
  struct Buffer {
    char id[8];
    ZoneRow zones[5];
    RushRow rush[2];
  } buf{};
  bool store_error = false;
};

struct LocDomicileState {
  FormPtr form;
  // The time texts (signed hours and minutes without the colon), the quantity basis and the
  // five small values the page edits besides the number fields bound to the record.
  struct Text {
    char times[21][6];
    char basis[3];
    std::int16_t max_layovers, wander, relay, pickup_empty, team_layovers;
  } text{};
  struct Numbers {
    std::int32_t money[40];  // the number fields, as the record's words (hundredths for money)
  } numbers{};
  bool store_error = false;
};

struct LocPages {
  LocInfoState info;
  LocWindowsState windows;
  LocZonesState zones;
  LocDomicileState domicile;
};

// Each runs its page on the working record until an exit code ends the page, which it returns
// (the Alt keys of the buttons turned into their codes). The page's form stays for the next
// record or is destroyed, as the code says.
int loc_info_page(LocInfoState& page, LocationRecord& record, bool is_new, int& changed);
int loc_windows_page(LocWindowsState& page, LocationRecord& record, std::int16_t& route_class);
int loc_zones_page(LocZonesState& page, LocationRecord& record);
int loc_domicile_page(LocDomicileState& page, LocationRecord& record);

// Shared by the pages: fixed-width texts, the buttons of the form language, the Yes/No text.
namespace loc_page {
using loc_ui::bytes;
using loc_ui::fitted;
bool blank(const char* p, int n);
// A button "@p[row,col]@f{name}h<hot>d2[text]" of the standard class.
bool button(FormRecord* r, int row, int col, const char* text, int hot, const char* prompt, const char* code,
            const char* name = nullptr);
// Minutes as the pages' time fields show them: HH:MM (or signed hours and minutes) without the
// colon, in `width` characters; blank for none.
void hhmm_digits(std::int16_t minutes, char* out4);
void signed_hm_digits(std::int16_t minutes, char* out, int width);
// The text of a time field back as minutes: the digits with the colon put back in.
std::string with_colon(const char* digits, int width);
}  // namespace loc_page
