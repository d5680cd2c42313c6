/*
 * Lets the dispatcher pick the stop before which an order's origin or destination is inserted. The
 * returned chooser owns one window, and each question refills its stop list and order header, then
 * runs the form until a row is chosen or it is cancelled. The answer is the row number, which
 * equals the stop position because the list has one row for every position. A message left in
 * app_status() by the caller is shown over the window before the question runs.
 */
#include "routes/ui/rte_insert_stop_window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "locations/loc_record.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "process/app_process.h"
#include "records/location_record.h"
#include "records/rec_shared.h"
#include "routes/route_services.h"
#include "shell/browse_list.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"

namespace {

constexpr std::int16_t kMsgPickupAfterDelivery = 645;

// Zero and 0xFF bytes become blanks, so unset record text does not reach the screen.
std::string text(const char* p, int n) {
  std::string t(p, std::size_t(n));
  for (char& c : t)
    if (c == '\0' || static_cast<unsigned char>(c) == 0xFF) c = ' ';
  return t;
}

// The stop list: a single click on a stop's ID chooses that stop, as Enter does.
struct StopList : kit::ListWin {
  // Each column starts one character after the end of the one before; the last begins at 21 and is
  // 40 wide, which gives the width of 61.
  StopList() : kit::ListWin({{0, 8}, {9, 2}, {12, 8}, {21, 40}}, 10, 61) {}
  bool click(kit::Form& f, int n, int row, int col, bool double_click) override {
    // The base class goes first, because hit_row and hit_col are read from its handling of this
    // click.
    kit::ListWin::click(f, n, row, col, double_click);
    if (!double_click && hit_row >= 0 && hit_col == kStopColumn) kit::form_end(f, 1);
    return true;
  }
  static constexpr int kStopColumn = 2;
};

void fill_rows(kit::ListWin& list, const RouteRecord& t, bool delivery, int pickup_position) {
  list.data.clear();
  // Starts at -1 because it is raised before use: the first regular stop gets number 0. Other stop
  // types do not advance it.
  int regular = -1;
  for (int p = 0; p < t.stop_count && p < kRouteStops; ++p) {
    const std::uint8_t s = rte_slot_at(t, p);
    kit::ListRow row = list.blank_row();
    if (delivery && p == pickup_position) row.cells[0] = "origin >";
    // A free position still gets its blank row; skipping it would shift the later rows away from
    // their stop positions.
    if (s != kRteFree) {
      const StopSlot& slot = t.stops[s];
      if (rte_stop_is(slot, "S ")) {
        // Stops are numbered over the regular stops, as the stop summary numbers them.
        char code[2] = {' ', ' '};
        fil_stop_code_text(t, ++regular, code, 2, p);
        row.cells[1] = std::string(code, 2);
        row.cells[2] = text(slot.location, 8);
        char id[8];
        std::memcpy(id, slot.location, 8);
        LocationRecord l;
        char joined[40];
        std::memset(joined, ' ', sizeof joined);
        // If the location is not found, the address stays blank and the row can still be chosen.
        if (loc_find(id, l) == 0) txt_join_parts(l.address[0], l.address[1], l.address[2], joined, 40);
        row.cells[3] = std::string(joined, 40);
      } else {
        row.cells[1] = text(slot.stop_type, 2);
      }
    }
    // Brings each cell to its exact column width, padding short ones and cutting long ones.
    for (std::size_t k = 0; k < list.columns.size(); ++k) row.cells[k].resize(std::size_t(list.columns[k].width), ' ');
    list.data.push_back(std::move(row));
  }
}

// The window of one copy run: built at its first question, it stays on the screen between the
// questions of the run and goes with the run.
struct RteInsertStopWindow {
  FormPtr form;
  // Points into the list that the form owns once build() has moved it there, so it is valid only
  // as long as the form.
  StopList* rows = nullptr;
  int list_field = -1;
  // The form's fields hold pointers to these buffers, so the object must stay at one address while
  // the form exists; the chooser keeps it behind a shared pointer.
  char id[10], reference[10], origin[8], destination[8];

  ~RteInsertStopWindow() {
    if (form) kit::form_close(*form);
  }
  bool build() {
    form.reset(frm_menu_new());
    if (!form) return false;
    auto list = std::make_unique<StopList>();
    const DlgColourScheme& c = dlg_colours();
    list->attr = c.background;
    list->attr_current = c.highlight;
    list->bar_attr = c.background;
    rows = list.get();
    FormRecord* r = form.get();
    const bool ok = frm_printf(r, "\n  Order ID@[16, ]Reference\n  Origin@[18, ]") &&
                    frm_printf(r, "Destination      \n\n          SN Location Name and Address") &&
                    frm_printf(r, "@p[1,11]@fp[@[10,#]]", id, &kit::string_field) &&
                    frm_printf(r, "@p[1,38]@fp[@[10,#]]", reference, &kit::string_field) &&
                    frm_printf(r, "@p[2,11]@fp[@[8,#]]", origin, &kit::string_field) &&
                    frm_printf(r, "@p[2,38]@fp[@[8,#]]", destination, &kit::string_field) &&
                    frm_printf(r, "@p[5,1]@f{stopnum}b[]", nullptr, nullptr, std::move(list)) &&
                    frm_printf(r, "@p[17,28]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
    if (!ok) {
      // Clearing both pointers lets the next question try to build the window again.
      form.reset();
      rows = nullptr;
      return false;
    }
    frm_menu_end(r);
    dlg_setup_popup(*r, " Insert Stop ", 18, 65, kRteInsertStopHelp);
    r->special_keys = dlg_common_keys;
    list_field = r->find("stopnum");
    // Enter ends the form with 1, the same code as a click on a stop's ID, so choose() treats both
    // alike.
    rows->on_key = [](kit::Form& f, kit::ListWin&, std::uint16_t k) {
      if (k != key::Enter) return false;
      kit::form_end(f, 1);
      return true;
    };
    return true;
  }
  int choose(const RouteRecord& t, const RouteOrderEntry& e, const char* pickup8, const char* delivery8, bool delivery,
             int pickup_position) {
    // A window that cannot be built gives -1, which the caller cannot tell from Cancel.
    if (!form && !build()) return -1;
    std::memcpy(id, e.order_id, 10);
    std::memcpy(reference, e.reference, 10);
    for (char& c : reference)
      if (static_cast<unsigned char>(c) == 0xFF) c = ' ';
    std::memcpy(origin, pickup8, 8);
    std::memcpy(destination, delivery8, 8);
    // A choice asked again keeps the cursor on the row it was on.
    const int was = rows->cur;
    fill_rows(*rows, t, delivery, pickup_position);
    // The route may have changed since the last question: a cursor on row 5 of a list now 4 rows
    // long goes to row 3, and an empty list gives 0.
    rows->set_current(std::clamp(was, 0, std::max(0, rows->row_count() - 1)));
    FormRecord& r = *form;
    r.current = list_field;
    // The border shows the mode's question while the stops are current.
    std::vector<std::string>& data = r.field(list_field).data;
    const char* prompt = delivery ? "Add Destination Before Which Existing Stop" : "Add Origin Before Which Existing Stop";
    if (data.empty()) data.emplace_back(prompt);
    else data[0] = prompt;
    // Comes after the buffers, rows and prompt are set, so the form shows this question and not
    // the previous one.
    kit::form_load_all(r);
    if (app_status() == kMsgPickupAfterDelivery) {
      // Told over the window, which stays as the dispatcher left it.
      app_status() = 0;
      // Painted first so that the message appears over the new contents. The status was cleared
      // before, so the next question does not repeat it.
      kit::form_paint(r);
      dlg_message_number(kMsgPickupAfterDelivery);
    }
    const int code = kit::form_run(r);
    const int chosen = rows->cur;
    // The range test also turns Enter on an empty list into -1.
    return code == 1 && chosen >= 0 && chosen < rows->row_count() ? chosen : -1;
  }
};

}  // namespace

RteStopChooser rte_insert_stop_window() {
  // Copies of the chooser share this one window, and it is closed when the last of them goes.
  auto window = std::make_shared<RteInsertStopWindow>();
  return [window](const RouteRecord& t, const RouteOrderEntry& e, const char* pickup8, const char* delivery8,
                  bool delivery, int pickup_position) {
    return window->choose(t, e, pickup8, delivery8, delivery, pickup_position);
  };
}
