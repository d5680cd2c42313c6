/*
 * Turns dragged mouse lines into a closed polygon, collects the orders inside it, asks for a zone
 * code and assigns that code to the locations inside. Screen lines become world edges as they are
 * drawn, and a line's end is kept to start the next one. When the dialog answers 2 and both
 * collecting and assigning returned 0, the orders move from TEMPZONE to the zone's own file, a
 * router request is stored and the switch hook is called. A failure before that point is shown as
 * a message and the program stays where it is.
 */
#include "routebuild/bld_define_zone.h"

#include <cstring>
#include <memory>
#include <string>

#include "locations/ui/zon_tools.h"
#include "locations/zon_polygon.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_state.h"
#include "platform/display/display.h"
#include "platform/dos/dos_file.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/kf.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/rec_batch.h"
#include "records/state_stack.h"
#include "routebuild/bld_click.h"
#include "routebuild/bld_plotting.h"
#include "routebuild/bld_route_building.h"
#include "routebuild/bld_router_request.h"
#include "routebuild/rte_zone_input.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"

namespace {

// The line colour of the drawing and its XOR rubber band over the map background.
std::int16_t line_colour() { return map_state().colors.overlay; }
// XOR with the background cancels out on background pixels: with line colour 15 on background 1
// the band is 14, and 14 XOR 1 shows 15 again.
std::int16_t band_colour() { return std::int16_t(line_colour() ^ map_state().colors.background); }

void draw_line(const ZoneLine& l) {
  gk_set_color(line_colour());
  gk_move_to(l.x1, l.y1);
  gk_line_to(l.x2, l.y2);
}

std::string zone_path(const char* name) {
  char path[kFilPathSize];
  fil_make_path(env_state().env_dir, name, 'o', path);
  return path;
}

}  // namespace

int bld_draw_zone_line(ZoneLine& line, int segments) {
  std::int16_t x = 0, y = 0;
  // A right click, a key or a click in the prompt band ends the drawing.
  if (!bld_wait_click(x, y)) return 0;
  // The pointer stays hidden for the whole drag, so a path added below this point must still reach
  // mouse_show.
  display::mouse_hide();
  if (segments == 0) {
    line.x1 = x;
    line.y1 = y;
  } else {
    // Later lines start at the previous end and not at the click, which keeps the polygon
    // connected: after an end at (300, 50), a press at (310, 55) still starts at (300, 50).
    line.x1 = line.x2;
    line.y1 = line.y2;
  }
  gk_set_color(band_colour());
  gk_move_to(line.x1, line.y1);
  gk_xor_line(x, y);
  // These start at the click because they are read after the polling loop as the line's end.
  int px = x, py = y;
  while (dlg_poll_mouse(&px, &py) == 1) {
    gk_move_to(line.x1, line.y1);
    gk_xor_line(std::int16_t(px), std::int16_t(py));
  }
  gk_xor_line_end();
  line.x2 = std::int16_t(px);
  line.y2 = std::int16_t(py);
  draw_line(line);
  display::mouse_show();
  return 1;
}

std::int16_t bld_copy_tempzone(const char* code3) {
  EnvState& env = env_state();
  // The zone's code names its file: a plain file name, and never the order file in use.
  if (bld_check_file_name(code3, 3) != 0) return kMsgZoneFileNotCreated;
  const std::string name = bld_zone_file_name(code3);
  if (name.empty()) return kMsgZoneFileNotCreated;
  char name8[8];
  // order_name is compared as eight blank-padded characters, so N2 becomes N2 and six blanks. The
  // name must not be longer than eight characters.
  std::memset(name8, ' ', 8);
  std::memcpy(name8, name.data(), name.size());
  if (std::memcmp(name8, env.order_name, 8) == 0) return kMsgZoneFileNotCreated;
  char temp_path[kFilPathSize];
  fil_make_path(env.order_dir, "TEMPZONE", 'o', temp_path);
  const std::string path = zone_path(name.c_str());
  if (temp_path[0] == '\0' || path.empty()) return kMsgZoneFileNotCreated;
  KeyedFile* temp = kf_open(temp_path, kKfReadOnly);
  if (temp == nullptr) return kMsgZoneFileNotCreated;
  // Opening the file read-only just tests whether it exists. It is closed before it is deleted,
  // and the new file then starts without the old zone's orders.
  if (KeyedFile* old = kf_open(path, kKfReadOnly)) {
    kf_close(old);
    dos::delete_file(path);
  }
  if (env_create_data_file(path) != 0) {
    kf_close(temp);
    return kMsgZoneFileNotCreated;
  }
  KeyedFile* zone = kf_open(path, kKfNormal);
  if (zone == nullptr) {
    kf_close(temp);
    dos::delete_file(path);
    return kMsgZoneFileNotOpened;
  }
  auto o = std::make_unique<OrderRecord>();
  auto copy = std::make_unique<OrderRecord>();
  std::memset(o.get(), 0, sizeof(OrderRecord));
  bool ok = true;
  {
    // The block ends the batch's lifetime before the zone file it works on is closed.
    RecHeldBatch batch(zone);
    std::int16_t got = rec_access('o', 'r', temp, o.get(), 0, 0);
    // A positive result is a record, 0 the normal end and a negative value a read error. The write
    // gets its own copy, so nothing it does to its buffer can disturb the record handed to the
    // next read.
    for (; got > 0 && ok; got = rec_access('o', 'n', temp, o.get(), 0, 0)) {
      *copy = *o;
      ok = batch.begin() && rec_access('o', 'w', zone, copy.get(), 10, 0) == 0 && batch.done_one();
    }
    // A record that could not be read is a copy cut short.
    if (got < 0) ok = false;
    if (ok) ok = batch.commit();
  }
  app_status() = 0;
  // The close comes first in the expression so that it runs even after a failed copy, and a
  // failing close also makes the copy fail.
  ok = kf_close(zone) == 0 && ok;
  kf_close(temp);
  if (!ok) {
    // TEMPZONE stays, so that nothing collected is lost.
    dos::delete_file(path);
    return kMsgZoneFileNotCreated;
  }
  dos::delete_file(temp_path);
  return 0;
}

void bld_zone_router_request(const char* code3) {
  if (bld_router_confirm_lines(code3, 8025, 8026) != 1) return;
  dlg_working();
  // The request goes out only once the zone's orders are all in their file.
  std::int16_t msg = bld_copy_tempzone(code3);
  if (msg == 0) {
    RouterRequestRecord r;
    // The stored request is read first so that the fields not set below keep what was loaded.
    bld_read_router_request(r);
    r.show_new_groups = 0;
    r.save_statistics = 1;
    r.zone_handover = 1;
    std::memcpy(r.zone, code3, 3);
    if (bld_store_router_request(r) != 0) msg = kRecWriteFailed;
  }
  dlg_working_close();
  if (msg != 0) {
    dlg_message_number(msg);
    return;
  }
  if (auto f = bld_router_hooks().switch_program) f(kProgRouter);
}

int bld_define_zone_by_mouse(std::int16_t width, std::int16_t height, const ViewExtent& view,
                             const DisplayThresholds&) {
  bld_prompt(kZonePromptFirst);
  ZonePolygon polygon;
  ZoneLine line, first;
  int drawn = 0;
  while (bld_draw_zone_line(line, drawn) == 1) {
    if (drawn == 0) first = line;
    ZoneEdge e;
    map_screen_to_world(line.x1, line.y1, e.x1, e.y1, view, width, height);
    map_screen_to_world(line.x2, line.y2, e.x2, e.y2, view, width, height);
    polygon.push_back(e);
    ++drawn;
    bld_prompt(kZonePromptNext);
  }
  // Two lines and the closing edge make a triangle, the smallest area. A single line collects
  // nothing, yet the function returns 1 because something was drawn.
  if (drawn >= 2) {
    display::mouse_hide();
    draw_line(ZoneLine{line.x2, line.y2, first.x1, first.y1});
    display::mouse_show();
    // The closing edge reuses world points already in the polygon, so it meets both ends exactly
    // without a second conversion.
    polygon.push_back(ZoneEdge{polygon.back().x2, polygon.back().y2, polygon.front().x1, polygon.front().y1});
    ZoneOrderTotals figures;
    bool capped = false;
    const std::int16_t collected = zon_orders_in_polygon(polygon, figures, &capped);
    // A failed collection is reported but the zone can still be named; it just blocks the handover
    // below.
    if (collected != 0) dlg_message_number(collected);
    else if (capped) dlg_message_number(kZonCopiesCapped);
    char code[3] = {' ', ' ', ' '};
    const int answer = rte_prompt_zone_or_location(code, figures);
    if (answer == 1 || answer == 2) {
      // Zone colours for the drawing; the stored colouring mode stays as it is.
      map_state().thresholds.location_colouring = 1;
      const std::int16_t st = zon_assign_polygon(polygon, code, width, height, view);
      if (st > 0) dlg_message_number(st);
      // A zone whose orders were not all collected is not handed over.
      if (answer == 2 && collected == 0 && st == 0) bld_zone_router_request(code);
    }
  }
  bld_status_back();
  return drawn > 0 ? 1 : 0;
}
