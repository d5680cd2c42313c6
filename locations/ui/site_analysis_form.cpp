/*
 * Runs a dialog loop that collects a domicile ID and order file names, checks them and hands them
 * to sit_run_analysis. The run reports back through the callbacks of a SitDisplay, which feed a
 * counter pop-up that lasts for one run. The typed texts live outside the loop, so they are still
 * in the form when it comes back after a refusal or a run.
 */
#include "locations/ui/site_analysis_form.h"

#include <cstdio>
#include <cstring>

#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"

namespace {

constexpr int kSiteHelp = 15;
constexpr int kExecute = 258;
constexpr int kAltX = 0x2D00;

// The counters of a run, shown while it works and closed when the result is shown.
class Statistics {
 public:
  // When the form cannot be built, form_ stays null and shown_ false; the run then goes on without
  // a pop-up.
  void open() {
    form_.reset(frm_menu_new());
    if (!form_) return;
    FormRecord* r = form_.get();
    if (!frm_printf(r, "\n Order Destinations Processed @f{done}p[#####]", &processed_, &kit::number16_field) ||
        !frm_printf(r, "\n Number of Iterations ....... @f{passes}p[##]", &passes_, &kit::number16_field)) {
      form_.reset();
      return;
    }
    frm_menu_end(r);
    dlg_setup_popup(*r, " Site Analysis Statistics ", 4, 37, kSiteHelp);
    kit::form_load_all(*r);
    kit::form_paint(*r);
    shown_ = true;
  }
  // The fields are bound to the counter variables, so the value is stored first, then loaded into
  // its field, and that field alone is repainted.
  void show(const char* name, std::int16_t& value, int v) {
    value = static_cast<std::int16_t>(v);
    if (!form_ || !shown_) return;
    const int field = form_->find(name);
    if (field < 0) return;
    form_->field(field).funcs->load(*form_, field);
    kit::form_paint_field(*form_, field);
  }
  void processed(int n) { show("done", processed_, n > 99999 ? 99999 : n); }
  void passes(int k) { show("passes", passes_, k); }
  void close() {
    if (form_ && shown_) kit::form_close(*form_);
    shown_ = false;
  }
  ~Statistics() { close(); }

 private:
  FormPtr form_;
  bool shown_ = false;
  std::int16_t processed_ = 0;
  std::int16_t passes_ = 0;
};

}  // namespace

int sit_form(char* domicile8, SitOrderNames names) {
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  if (!frm_printf(r, "\n Name of Output Domicile  @fd3[@[8,#]]", domicile8, &kit::string_field,
                  "Enter the new domicile name", nullptr, "U<_") ||
      !frm_printf(r, "\n\n Input Order File(s)...\n"))
    return 0;
  for (int k = 0; k < kSitOrderFiles; ++k) {
    // Four names to a row: k = 0 and k = 4 start a new line.
    const char* text = k % 4 == 0 ? "\n @fd3[@[8,#]]  " : " @fd3[@[8,#]]  ";
    if (!frm_printf(r, text, names[k], &kit::string_field, "Enter an existing order file name", nullptr, "U<_")) return 0;
  }
  if (!frm_printf(r, "@p[10,5]@fd2h2[ Execute ]", nullptr, &dlg_button_class, "Calculate the new site coordinates",
                  "258") ||
      !frm_printf(r, "@p[10,30]@fd2[  Close  ]", nullptr, &dlg_button_class, "Close the Site Analysis box", "0"))
    return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Site Analysis ", 11, 43, kSiteHelp);
  r->special_keys = dlg_common_keys;
  const int x = kit::form_run(*r);
  // The fields are stored whichever way the form ended, and before it is closed.
  kit::form_store_all(*r);
  kit::form_close(*r);
  return x;
}

int sit_form_check(char* domicile8, SitOrderNames names) {
  std::int16_t refused = sit_check_domicile(domicile8);
  // The order files are opened only once the domicile ID has passed.
  if (refused == 0) refused = sit_open_order_files(names);
  if (refused == 0) return 1;
  dlg_message_number(refused);
  return 0;
}

void sit_site_analysis() {
  char domicile[9];
  // Names are eight characters, blank-padded, with a terminator after them.
  std::memset(domicile, ' ', 8);
  domicile[8] = '\0';
  SitOrderNames names;
  for (auto& n : names) std::memset(n, ' ', 8), n[8] = '\0';
  for (;;) {
    const int x = sit_form(domicile, names);
    if (x == 0) break;
    if (x != kExecute && x != kAltX) continue;
    if (sit_form_check(domicile, names) == 0) continue;
    Statistics stats;
    SitDisplay d;
    d.open_statistics = [&] { stats.open(); };
    d.processed = [&](int n) { stats.processed(n); };
    d.iterations = [&](int k) { stats.passes(k); };
    d.coordinates = [](double latitude, double longitude_east) {
      char text[96];
      std::snprintf(text, sizeof text, "  New Domicile Coordinates:\n\n\tLatitude :  %4.4f\n\tLongitude: %4.4f\n",
                    latitude, longitude_east);
      dlg_message(text);
    };
    d.close_statistics = [&] { stats.close(); };
    const std::int16_t status = sit_run_analysis(domicile, names, d);
    // Covers a run that ended without calling close_statistics; a second close does nothing.
    stats.close();
    if (status > 0) dlg_message_number(status);
    // Keeps the status of this run, such as a user break, from reaching the next one.
    app_status() = 0;
  }
}
