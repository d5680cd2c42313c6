// The location editor: one location at a time on four pages that share one working record,
// Information (500), Windows (501), Zones (502) and the domicile parameters (503), with buttons
// to the other pages, to the next or previous location and to a new one. The working record is
// written whenever a page is left other than by Cancel or Esc and it is new or has changed.
#pragma once

#include <cstdint>

#include "records/location_record.h"
#include "shell/browse_list.h"
#include "shell/frm_language.h"

inline constexpr int kLocPageInfo = 500, kLocPageWindows = 501, kLocPageZones = 502, kLocPageDomicile = 503;

// Exit codes the pages share.
inline constexpr int kLocToInfo = 10, kLocToWindows = 11, kLocToZones = 12, kLocToDomicile = 13;
inline constexpr int kLocIncrement = 208, kLocNext = 210, kLocPrev = 212, kLocNewId = 302;
inline constexpr int kLocGeocode = 206, kLocPlot = 211, kLocKart = 248;
inline constexpr int kLocClassChanged = 10001, kLocShowDefaults = 319;

inline constexpr std::int16_t kLocNotDomicile = 601, kLocReadError = 746, kLocNoFreeId = 574;
inline constexpr std::int16_t kLocNotAvailable = 8590;

// Runs the editor on the list's current key (blank: a new location) starting on `page`; the
// route class 0..8 the Windows page shows first comes in and the last one shown goes out.
// 1 when a new location was written or the coordinates or node changed, else 0.
int loc_edit(RecordList& list, int page, std::int16_t& route_class);
// Asks whether to create the missing location of the list's key (7146): on Yes the record
// becomes a new location with that ID (is_new 1, status 0), on No status is -1.
void loc_new_default(RecordList& list, LocationRecord& record, int& is_new, int& status);
// Sets the location's coordinates from a click on the map (plot status 'M', attached to the
// nearest node when auto-attach is on); 1 when a click placed it.
int loc_plot_location_by_click(LocationRecord& record);

// The Alt+letter key codes the pages share, as the exit codes of their buttons.
int loc_page_code(int exit_code);
// True for a location of type "DOM".
bool loc_is_domicile(const LocationRecord& record);

// The zone picker: the prompt (up to 30 characters) shown read-only, the code (3 characters)
// proposed and chosen from the comma list. 1 after OK, 0 after Cancel or Esc.
int zon_pick_zone(const char* prompt, char code[3], const char* list);
