/*
 * Shows a small window that follows mouse clicks on the map. Each click is matched to a drawn
 * route and a stop number, the route is read afresh from the file, and the stop's figures are
 * worked out and painted. A click that yields no usable stop leaves the previous figures in place.
 */
#include "routes/ui/stop_info.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "mapview/map_picks.h"
#include "mapview/map_state.h"
#include "platform/kit/fields.h"
#include "platform/kit/font.h"
#include "platform/kit/form.h"
#include "process/app_process.h"
#include "process/fixed_point.h"
#include "records/env_file.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/stop_sequence.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"
#include "shell/frm_language.h"

bool stp_stop_info_figures(const RouteRecord& route, std::int16_t stop, StopInfoFigures& f) {
  if (stop <= 0) return false;
  std::int16_t position = stop;
  // The stop number is turned in place into a position in the sequence, which counts breaks and
  // plain layovers too; only then can the slot be looked up.
  stp_index_in_sequence(route, position);
  const std::uint8_t slot = rte_slot_at(route, position);
  if (slot == kRteFree) return false;
  std::memcpy(f.route_id, route.id, 6);
  std::memcpy(f.location, route.stops[slot].location, 8);
  // Volume comes before weight in this call, unlike the order of the structure's members.
  stp_stop_delivered_quantities(route, slot, f.volume, f.weight, f.pieces, f.pallets);
  return true;
}

namespace {

std::string number(std::int32_t v, int decimals, int width) {
  char buf[16];
  fld_format_fixed(v, std::int16_t(decimals), buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}

void show(kit::Form& form, const StopInfoFigures& f) {
  // The order of the values must match the order in which the fields were added to the form, as
  // they are set by index.
  const std::string values[6] = {std::string(f.route_id, 6), std::string(f.location, 8), number(f.weight, 0, 6),
                                 number(f.volume, 0, 5),     number(f.pieces, 0, 5),     number(f.pallets, 1, 5)};
  for (int i = 0; i < 6; ++i) {
    form.field(i).set_value(values[i]);
    if (form.painted) kit::form_paint_field(form, i);
  }
}

}  // namespace

void stp_stop_info() {
  FormPtr form(frm_menu_new());
  if (!form) return;
  FormRecord* r = form.get();
  const bool ok = frm_printf(r, "Rte\nStop\nWgt\nVol\nPcs\nPal") &&
                  frm_printf(r, "@p[0,5]@fp[######]", nullptr, &kit::label_field) &&
                  frm_printf(r, "@p[1,5]@fp[########]", nullptr, &kit::label_field) &&
                  frm_printf(r, "@p[2,5]@fp[######]", nullptr, &kit::label_field) &&
                  frm_printf(r, "@p[3,5]@fp[#####]", nullptr, &kit::label_field) &&
                  frm_printf(r, "@p[4,5]@fp[#####]", nullptr, &kit::label_field) &&
                  frm_printf(r, "@p[5,5]@fp[###.#]", nullptr, &kit::label_field);
  if (!ok) return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Stop Info ", 6, 13, kStopInfoHelp);
  // Must follow the popup setup, which would otherwise decide the position.
  dlg_place_popup_at(*r, 66 * kit::kCharWidth, 3 * kit::kCharHeight);
  StopInfoFigures figures;
  std::memset(figures.route_id, ' ', 6);
  std::memset(figures.location, ' ', 8);
  show(*r, figures);
  kit::form_paint(*r);
  auto route = std::make_unique<RouteRecord>();
  int x = 0, y = 0;
  while (dlg_wait_click(&x, &y) == 1) {
    MapState& m = map_state();
    std::int16_t sx = 0, sy = 0, stop = -1, picked = -1;
    map_stop_at(2, m.routes, std::int16_t(x), std::int16_t(y), m.view, m.device_w, m.device_h, sx, sy, stop, picked);
    const RecordList* drawn = m.route_list;
    // The route's start, or no stop near the click: the window keeps what it shows.
    if (picked < 1 || stop <= 0 || drawn == nullptr || drawn->ids == nullptr || drawn->id_len <= 0 ||
        picked > drawn->ids_used / drawn->id_len)
      continue;
    std::memset(route.get(), ' ', sizeof(RouteRecord));
    // The picked number counts from 1: with IDs 6 bytes long, number 3 starts at byte 12.
    std::memcpy(route->id, drawn->ids + (picked - 1) * drawn->id_len, 6);
    const std::int16_t got = rte_read_route(env_state().route_file, *route, 6);
    // Cleared whether or not the read worked, so a missing route leaves no error behind for the
    // next click.
    app_status() = 0;
    if (got <= 0) continue;
    // Filled separately, so a stop that cannot be resolved does not spoil the figures on show.
    StopInfoFigures next;
    if (!stp_stop_info_figures(*route, stop, next)) continue;
    figures = next;
    show(*r, figures);
  }
  kit::form_close(*r);
}
