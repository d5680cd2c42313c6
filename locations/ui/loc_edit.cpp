/*
 * Runs the location editor as a loop over four pages that share one working record. Each page
 * returns a code, which is translated from a key code where needed. The loop first writes the
 * record if it is new or changed, then acts on the code by switching page, moving through the
 * list, starting another ID or ending. The list supplies the first ID and is kept in step with
 * later moves. Creating a default record and plotting a location by a map click are separate entry
 * points that change only the record in memory.
 */
#include "locations/ui/loc_edit.h"

#include "locations/ui/loc_pages.h"

#include <cstring>
#include <vector>

#include "locations/loc_record.h"
#include "locations/loc_state.h"
#include "mapview/map_state.h"
#include "mapview/view.h"
#include "platform/display/keys.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/mem_text.h"
#include "records/rec_access.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"

namespace {

constexpr std::int16_t kMsgCreate = 7146;

bool blank_id(const char* id) {
  for (int i = 0; i < 8; ++i)
    if (id[i] != ' ' && id[i] != '\0') return false;
  return true;
}

// The key may begin with a prefix, so the ID is found prefix_len characters in.
char* list_id(RecordList& l) { return l.key + l.prefix_len; }

void set_list_id(RecordList& l, const char* id) {
  if (l.prefix_len > 0) l.key[0] = 'l';
  std::memcpy(list_id(l), id, 8);
}

// Blanks r before reading, so its former contents are lost even if the record is not found.
// Callers that must keep the working record read into a second one, as loc_edit does with probe
// and other.
bool read_location(LocationRecord& r, const char* id) {
  char key[8];
  std::memcpy(key, id, 8);  // the ID may be the record's own
  std::memset(&r, ' ', sizeof r);
  std::memcpy(r.id, key, 8);
  return rec_access('l', 'r', env_state().file, &r, 9, 9) > 0;
}

FormPtr& form_of(LocPages& p, int page) {
  switch (page) {
    case kLocPageWindows: return p.windows.form;
    case kLocPageZones: return p.zones.form;
    case kLocPageDomicile: return p.domicile.form;
    default: return p.info.form;
  }
}

}  // namespace

bool loc_is_domicile(const LocationRecord& r) { return std::memcmp(r.type, "DOM", 3) == 0; }

int loc_page_code(int x) {
  switch (x) {
    case 0x2100: return kLocToInfo;      // Alt-F
    case 0x1100: return kLocToWindows;   // Alt-W
    case 0x2C00: return kLocToZones;     // Alt-Z
    case 0x1900: return kLocToDomicile;  // Alt-P
    case 0x1700: return kLocIncrement;   // Alt-I
    case 0x3100: return kLocNext;        // Alt-N
    case 0x2F00: return kLocPrev;        // Alt-V
    case 0x1200: return kLocGeocode;     // Alt-E
    case 0x2600: return kLocPlot;        // Alt-L
    case 0x2500: return kLocKart;        // Alt-K
    default: return x;
  }
}

// Asks before creating. A refusal sets status to -1 and leaves r alone; otherwise r is initialised
// in memory, and is_new makes loc_edit write it at the next page exit that is not a cancel.
void loc_new_default(RecordList& list, LocationRecord& r, int& is_new, int& status) {
  if (!dlg_yes_no_number(kMsgCreate)) {
    status = -1;
    return;
  }
  std::memcpy(r.id, list_id(list), 8);
  loc_init_record(r);
  is_new = 1;
  status = 0;
}

int loc_plot_location_by_click(LocationRecord& r) {
  const LocHooks& h = loc_state().hooks;
  if (h.status_prompt) h.status_prompt(" PLOT LOCATION...Click where you want to plot the location ");
  int x = 0, y = 0;
  int placed = 0;
  // A click inside the bands reported by the hook does not count as a map position, so nothing is
  // placed and the result is 0.
  if (dlg_wait_click(&x, &y) == 1 && !(h.click_in_bands && h.click_in_bands(x, y))) {
    const MapState& m = map_state();
    std::int32_t wx = 0, wy = 0;
    map_screen_to_world(std::int16_t(x), std::int16_t(y), wx, wy, m.view, m.device_w, m.device_h);
    r.longitude = wx;
    r.latitude = wy;
    r.plot_status = 'M';
    loc_attach_node(r, env_state().auto_attach);
    placed = 1;
  }
  // Runs whether or not a point was placed, because the prompt was put up in both cases.
  if (h.status_refresh) h.status_refresh();
  return placed;
}

// Returns 1 if the information page reported a change or a new record was written. Saving an
// existing record from another page does not set it.
int loc_edit(RecordList& list, int page, std::int16_t& route_class) {
  LocationRecord w, saved;
  std::memset(&w, ' ', sizeof w);
  // Remembered because kind is overwritten on the next line. It later selects the sorted list
  // moves and allows an ID without a record to be created.
  const bool id_list = list.kind == 'r';
  if (id_list) list.kind = 'l';
  int is_new = 0, result = 0;
  std::memcpy(w.id, list_id(list), 8);
  if (blank_id(w.id)) {
    loc_init_record(w);
    is_new = 1;
  } else if (!read_location(w, list_id(list))) {
    if (!id_list) {
      dlg_message_number(kLocReadError);
      return 0;
    }
    int status = 0;
    loc_new_default(list, w, is_new, status);
    if (status != 0) return 0;
  }

  LocPages pages;
  int current = page == kLocPageWindows || page == kLocPageZones || page == kLocPageDomicile ? page : kLocPageInfo;
  for (;;) {
    // Taken afresh on each turn, so the comparison after the page sees only what that page
    // changed.
    saved = w;
    int x = 0, changed = 0;
    switch (current) {
      case kLocPageWindows: x = loc_windows_page(pages.windows, w, route_class); break;
      case kLocPageZones: x = loc_zones_page(pages.zones, w); break;
      case kLocPageDomicile: x = loc_domicile_page(pages.domicile, w); break;
      default: x = loc_info_page(pages.info, w, is_new != 0, changed); break;
    }
    x = loc_page_code(x);
    if (changed) result = 1;

    if (x != 0) {
      if (is_new || std::memcmp(&w, &saved, sizeof w) != 0) {
        // The record access leaves the stored form in its buffer: a copy keeps the working
        // record whole when the write fails, so the next page exit can try again.
        LocationRecord out = w;
        const std::int16_t written = rec_access('l', 'w', env_state().file, &out, 9, 0);
        if (written != 0) {
          dlg_message_number(written);
        } else {
          // Cleared only after a successful write, so a new record whose write failed is tried
          // again even if the next page changes nothing.
          if (is_new) result = 1;
          is_new = 0;
          if (!read_location(w, w.id)) dlg_message_number(kLocReadError);
        }
      } else if (!read_location(w, w.id)) {
        dlg_message_number(kLocReadError);
      }
    }

    int next_page = current;
    switch (x) {
      case kLocToInfo: next_page = kLocPageInfo; break;
      case kLocToWindows: next_page = kLocPageWindows; break;
      case kLocToZones: next_page = kLocPageZones; break;
      case kLocToDomicile:
        // For a location of another type the request is ignored and the current page runs again.
        if (loc_is_domicile(w)) next_page = kLocPageDomicile;
        break;
      case kLocIncrement: {
        set_list_id(list, w.id);
        char next[9];
        LocationRecord probe;
        // Only the one following ID is tried. If it cannot be formed or already has a record, the
        // message appears and the working record stays as it is.
        if (txt_increment_id(w.id, next, 8) != 0 || read_location(probe, next)) {
          dlg_message_number(kLocNoFreeId);
          break;
        }
        set_list_id(list, next);
        std::memcpy(w.id, next, 8);
        loc_init_record(w);
        is_new = 1;
        break;
      }
      case kLocNext:
      case kLocPrev: {
        // The list is set to the working ID first, so the move starts from the location on screen.
        set_list_id(list, w.id);
        if (list.record && list.record != &w) std::memcpy(list.record, &w, 9);
        const bool forward = x == kLocNext;
        const std::int16_t st = id_list ? (forward ? dlg_list_next_sorted(list) : dlg_list_previous_sorted(list))
                                        : (forward ? dlg_list_next(list) : dlg_list_previous(list));
        if (st == 0) {
          if (!read_location(w, list_id(list))) dlg_message_number(kLocReadError);
          is_new = 0;
        } else if (id_list && st == kListReadFailed) {
          LocationRecord fresh;
          std::memset(&fresh, ' ', sizeof fresh);
          int made = 0, status = 0;
          loc_new_default(list, fresh, made, status);
          if (status == 0) w = fresh, is_new = 1;
        } else {
          dlg_message_number(st);
        }
        break;
      }
      case kLocNewId: {
        char id[8];
        std::memset(id, ' ', 8);
        if (!dlg_enter_id(id, 8)) break;
        LocationRecord other;
        const bool found = read_location(other, id);
        if (!found) {
          std::memset(&other, ' ', sizeof other);
          std::memcpy(other.id, id, 8);
          loc_init_record(other);
        }
        // Checked before the list and w are changed, so a refused ID leaves the domicile page on
        // its current location.
        if (current == kLocPageDomicile && !loc_is_domicile(other)) {
          dlg_message_number(kLocNotDomicile);
          break;
        }
        set_list_id(list, id);
        w = other;
        is_new = found ? 0 : 1;
        break;
      }
      default:
        break;
    }
    if (x == 1 || x == 0) break;
    // The form of the page being left is released here; staying on the same page keeps it for the
    // next turn.
    if (next_page != current) form_of(pages, current).reset();
    current = next_page;
    if (app_status() != 0) {
      dlg_message_number(app_status());
      app_status() = 0;
    }
  }
  return result;
}
