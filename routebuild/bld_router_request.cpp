/*
 * Takes a list of zone orders to the router: a form asks for file names and options, the orders
 * are copied to a new order file, the request is stored, and the program is switched.
 * bld_router_request repeats the form and the hand-over until one succeeds or the dispatcher
 * cancels, with RouterFormBlock carrying the answers between them. The order of the steps protects
 * the data: copies are committed before originals are erased, and the request is written after
 * both. The functions that read and store the request also serve the hand-over from the Location
 * Windows Summary.
 */
#include "routebuild/bld_router_request.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "locations/zon_polygon.h"
#include "mapview/map_state.h"
#include "platform/dos/dos_file.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/kf.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/rec_batch.h"
#include "records/rec_param.h"
#include "records/state_stack.h"
#include "routebuild/bld_route_building.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"
#include "shell/file_manager.h"
#include "shell/frm_language.h"

namespace {

void blank(char* p, int n) { std::memset(p, ' ', std::size_t(n)); }

// The name is 8 characters without a terminator, so its length is given explicitly. Callers take
// an empty result as a name that cannot be used.
std::string path_of(const char* name8) {
  char path[kFilPathSize];
  fil_make_path(env_state().env_dir, std::string(name8, 8).c_str(), 'o', path);
  return path;
}

// An order of the current order file by its ID; false when it is not there.
bool read_order(const char* id10, OrderRecord& o) {
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, id10, 10);
  KeyedFile* current = env_state().order_file;
  if (current == nullptr || rec_access('o', 'r', current, &o, 10, 10) <= 0) {
    // A missing order is an ordinary answer here, so the status is cleared and does not look like
    // a failure later.
    app_status() = 0;
    return false;
  }
  return true;
}

}  // namespace

// One shared set of hooks, made on the first call. Callers test a hook before they use it, since
// it may not be set.
BldRouterHooks& bld_router_hooks() {
  static BldRouterHooks hooks;
  return hooks;
}

// Widths outside 1 to 8 are refused before anything is copied. Whatever follows a zero byte is
// replaced by blanks, so "AB", a zero and leftover characters are checked as "AB" and blanks.
std::int16_t bld_check_file_name(const char* name, int width) {
  char field[16];
  if (width <= 0 || width > 8) return kFldErrFileName;
  std::memcpy(field, name, std::size_t(width));
  // A name ends at its first zero byte, as the form's fields are kept.
  for (int i = 0; i < width; ++i)
    if (field[i] == '\0') std::memset(field + i, ' ', std::size_t(width - i));
  return fld_check_filename(field, std::int16_t(width)) == 0 ? 0 : kFldErrFileName;
}

int bld_read_router_request(RouterRequestRecord& r) {
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.key, kRouterRequestKey, 8);
  KeyedFile* env = env_state().file;
  // Only a record of the full length counts as stored; a shorter one is dropped in favour of the
  // defaults.
  if (env != nullptr && kf_read(env, &r, sizeof r, 8, 8) == std::int16_t(sizeof r)) return 1;
  // The failed read may have left part of a record behind, so the buffer is cleared and the key
  // set again.
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.key, kRouterRequestKey, 8);
  rec_command_defaults(&r, env_state().header);
  return 0;
}

// The first 8 bytes of the record are its key, which bld_read_router_request fills in; a request
// should start from there.
std::int16_t bld_store_router_request(const RouterRequestRecord& r) {
  KeyedFile* env = env_state().file;
  if (env == nullptr || kf_write(env, &r, 8, int(sizeof r)) != 0) return kRecWriteFailed;
  return 0;
}

// Names are checked in a copy and reach the block only after passing, so a refused name stays as
// it was typed. The result is 0 or the number of the message to show.
std::int16_t bld_check_order_file_name(RouterFormBlock& b) {
  char field[8];
  std::memcpy(field, b.order_name, 8);
  std::int16_t msg = 0;
  if (fld_check_id(field, 8) != 0) msg = kMsgIdInvalid;
  else if (field[0] == ' ') msg = kMsgNoOrderName;
  // The name becomes a file of the environment's directory: nothing that leads elsewhere.
  else if (bld_check_file_name(field, 8) != 0) msg = kFldErrFileName;
  if (msg == 0) {
    std::memcpy(b.order_name, field, 8);
    const std::string path = path_of(b.order_name);
    if (path.empty()) msg = kFldErrFileName;
    else if (dos::file_info(path).has_value()) msg = kMsgFileExists;
  }
  // The route name is optional: blank or zero at its start skips the checks. It is tested for its
  // form only, not for whether such a file exists.
  if (msg == 0 && b.route_name[0] != ' ' && b.route_name[0] != '\0') {
    std::memcpy(field, b.route_name, 8);
    if (fld_check_id(field, 8) != 0) msg = kMsgIdInvalid;
    else if (bld_check_file_name(field, 8) != 0) msg = kFldErrFileName;
    else std::memcpy(b.route_name, field, 8);
  }
  return msg;
}

int bld_router_request_form(RouterFormBlock& b) {
  // The text fields edit terminated copies; the block keeps blank-padded names.
  char order[9], route[9];
  std::memcpy(order, b.order_name, 8);
  std::memcpy(route, b.route_name, 8);
  order[8] = route[8] = '\0';
  const char* upper = "U<_";
  FormPtr form(frm_menu_new());
  FormRecord* r = form.get();
  if (r == nullptr) return 0;
  // The flag is a field of the block itself, unlike the names, which are edited in local buffers.
  auto box = [r](int row, std::int16_t* flag, const char* name, const char* prompt) {
    return frm_printf(r, "@p[%d,2][@p[%d,3]@fd[#]@p[%d,4]] %s", std::int16_t(row), std::int16_t(row), flag,
                      &kit::check_field, prompt, std::int16_t(row), name) != 0;
  };
  const bool ok =
      frm_printf(r, "@p[1,2]  Name for Zoned Order File:") &&
      frm_printf(r, "@p[1,31]@f{order}d3[@[8,#]]", order, &kit::string_field, "Enter Name for New Order File", nullptr,
                 upper) &&
      frm_printf(r, "@p[2,2]  Name for Output Route File:") &&
      frm_printf(r, "@p[2,31]@f{route}d3[@[8,#]]", route, &kit::string_field, "Enter Name for New Route File", nullptr,
                 upper) &&
      box(4, &b.separate, "Separate Order Frequencies", "Break Frequencies into Multiple Orders") &&
      box(5, &b.violate, "Violate Windows", "Set Violate Windows Flag For Routing") &&
      box(6, &b.save_statistics, "Save Router Statistics", "Save Statistics From Router Run") &&
      box(7, &b.delete_orders, "Delete Orders From Current Group", "Remove Orders From Pending Order Group") &&
      box(8, &b.show_new_groups, "Display New Groups in Graphics", "Display New Order & Routes After Routing") &&
      frm_printf(r, "@p[10,2]@fd2[   OK   ]", nullptr, &dlg_button_class, "Verify Info and Go To the Router", "1") &&
      frm_printf(r, "@p[10,31]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Cancel the Router Request", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Order Zone Routing ", 11, 41, kBldRouterFormHelp);
  r->special_keys = dlg_common_keys;
  // The fields are stored first so that the buffers hold what is on the screen. Blanking before
  // the copy gives the padding the block expects: "AB" becomes "AB" and six blanks.
  auto to_block = [&b, &order, &route](kit::Form& f) {
    kit::form_store_all(f);
    blank(b.order_name, 8);
    blank(b.route_name, 8);
    std::memcpy(b.order_name, order, strnlen(order, 8));
    std::memcpy(b.route_name, route, strnlen(route, 8));
  };
  r->leave_check = [&](kit::Form& f, int code) -> int {
    // Only OK is checked, so Cancel works whatever the names hold.
    if (code != 1) return 0;
    to_block(f);
    const std::int16_t msg = bld_check_order_file_name(b);
    if (msg == 0) return 0;
    dlg_field_message(f, msg);
    return 1;
  };
  r->current = r->find("order");
  const int result = kit::form_run(*r);
  if (result == 1) to_block(*r);
  kit::form_close(*r);
  // Any way out other than OK counts as a cancel.
  return result == 1 ? 1 : 0;
}

std::int16_t bld_write_router_request(const char* order8, const char* route8, std::int16_t save_statistics,
                                      std::int16_t show_new_groups, std::int16_t violate) {
  EnvState& env = env_state();
  RouterRequestRecord r;
  bld_read_router_request(r);
  // This wipes the names of an earlier request, so a route name left empty stays blank in the
  // record. It has to come before the fields below are filled, and it leaves the key in bytes 0 to
  // 7 alone.
  blank(reinterpret_cast<char*>(&r) + 9, 96);  // offsets 9..104
  std::memcpy(r.zoned_order_file, order8, 8);
  if (route8[0] != ' ' && route8[0] != '\0') std::memcpy(r.output_route_file, route8, 8);
  // The class is held to 0 to 4 and stored as a digit one higher: 2 becomes '3', and 7 becomes
  // '5'.
  r.zone_class = char('1' + std::clamp<int>(env.header.zone_class, 0, 4));
  // The router finds its orders in the file named here, never in a zone file an earlier
  // hand-over named.
  r.zone_handover = 0;
  std::memcpy(r.zone, map_state().orders.zone_filter, 3);
  r.show_new_groups = show_new_groups;
  r.save_statistics = save_statistics;
  if (bld_store_router_request(r) != 0) return kRecWriteFailed;
  // The violate flag travels in the environment's header, not in the request, and therefore needs
  // a write of its own.
  env.header.router_option = char(violate != 0 ? 1 : 0);
  if (env_write_header() != 0) return kRecWriteFailed;
  return 0;
}

// Works in two passes: all orders are copied to the zoned file and committed, and only then are
// the originals erased if remove is set. A failed copy thus returns before the current file has
// been touched. kRecEraseFailed comes only from the second pass, and bld_switch_to_router relies
// on that.
std::int16_t bld_split_frequencies(KeyedFile* zoned, std::int16_t separate, std::int16_t remove,
                                   const std::vector<ZoneOrderNode>& list, bool* capped) {
  if (zoned == nullptr) return kMsgOrderFileNotOpened;
  auto order = std::make_unique<OrderRecord>();
  auto probe = std::make_unique<OrderRecord>();
  // Remembers the orders actually copied, so the second pass does not try to erase those that were
  // never found. The pointers lead into list, which must not change meanwhile.
  std::vector<const ZoneOrderNode*> found;
  {
    RecHeldBatch batch(zoned);
    for (const ZoneOrderNode& z : list) {
      if (!read_order(z.order_id, *order)) continue;
      std::int16_t rc = 0;
      // An order with frequency 1 has nothing to split and is copied whole, as are all orders when
      // separate is off.
      if (separate != 0 && order->frequency > 1) {
        rc = zon_split_order(zoned, *order, &batch, capped);
      } else {
        // The lookup uses a second record because reading into order would overwrite what is about
        // to be written. If the id is already in the zoned file, for instance because the list
        // names an order twice, the copy stops.
        std::memcpy(probe->id, order->id, 10);
        if (rec_access('o', 'r', zoned, probe.get(), 10, 10) > 0) rc = kZonCopyKeyTaken;
        // Not finding the id is the good case, so its status is cleared. From here each step runs
        // only while rc is 0, which keeps the first failure.
        app_status() = 0;
        if (rc == 0 && !batch.begin()) rc = kRecWriteFailed;
        if (rc == 0) rc = rec_access('o', 'w', zoned, order.get(), 10, 0);
        if (rc == 0 && !batch.done_one()) rc = kRecWriteFailed;
      }
      if (rc != 0) return rc == kZonCopyKeyTaken ? kZonCopyKeyTaken : kRecWriteFailed;
      found.push_back(&z);
    }
    if (!batch.commit()) return kRecWriteFailed;
  }
  if (remove == 0) return 0;
  // Every copy is on disk: only now may the orders leave the current file.
  KeyedFile* current = env_state().order_file;
  RecHeldBatch batch(current);
  for (const ZoneOrderNode* z : found) {
    std::memset(order.get(), ' ', sizeof(OrderRecord));
    std::memcpy(order->id, z->order_id, 10);
    // The erase needs just the id, so the record is otherwise blank.
    if (!batch.begin() || rec_access('o', 'e', current, order.get(), 10, 0) != 0 || !batch.done_one())
      return kRecEraseFailed;
  }
  return batch.commit() ? 0 : kRecEraseFailed;
}

// Returns 1 after showing a message, which brings the form back, and 0 once the switch has been
// asked for.
int bld_switch_to_router(RouterFormBlock& b, std::vector<ZoneOrderNode>& list) {
  const std::string path = path_of(b.order_name);
  // The form has checked this already, but the file is created next, so the test is repeated right
  // before it.
  if (path.empty() || dos::file_info(path).has_value()) {
    dlg_message_number(path.empty() ? kFldErrFileName : kMsgFileExists);
    return 1;
  }
  if (env_create_data_file(path) != 0) {
    dlg_message_number(kMsgOrderFileNotCreated);
    return 1;
  }
  KeyedFile* zoned = kf_open(path, kKfNormal);
  if (zoned == nullptr) {
    fil_delete_file(path.c_str());
    dlg_message_number(kMsgOrderFileNotOpened);
    return 1;
  }
  dlg_working();
  bool capped = false;
  const std::int16_t st = bld_split_frequencies(zoned, b.separate, b.delete_orders, list, &capped);
  // A failed close counts as a failed write, because the copies may then not all be on disk.
  const bool closed = kf_close(zoned) == 0;
  std::int16_t msg = st != 0 ? st : closed ? 0 : kRecWriteFailed;
  // The request goes out last, after its orders are all in place.
  if (msg == 0) msg = bld_write_router_request(b.order_name, b.route_name, b.save_statistics, b.show_new_groups, b.violate);
  dlg_working_close();
  if (msg != 0) {
    // A zoned file the router would read short is no zoned file; but once orders have left the
    // current file, the zoned file is the only place that still holds them.
    const bool erased = b.delete_orders != 0 && (st == 0 || st == kRecEraseFailed);
    if (!erased) fil_delete_file(path.c_str());
    dlg_message_number(msg);
    return 1;
  }
  // Reaching the limit on copies is only a notice; the hand-over goes on.
  if (capped) dlg_message_number(kZonCopiesCapped);
  list.clear();
  bld_release_building_buffers();
  if (auto f = bld_router_hooks().switch_program) f(kProgRouter);
  return 0;
}

int bld_router_request(std::vector<ZoneOrderNode>& list) {
  // The block lives outside the loop, so after a failed hand-over the form opens with the earlier
  // answers.
  RouterFormBlock block;
  blank(block.order_name, 8);
  blank(block.route_name, 8);
  for (;;) {
    if (bld_router_request_form(block) != 1) return 0;
    if (bld_switch_to_router(block, list) == 0) return 1;
  }
}
