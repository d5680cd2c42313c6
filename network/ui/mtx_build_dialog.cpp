#include "network/ui/mtx_build_dialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "network/mtx_load.h"
#include "network/net_env.h"
#include "network/net_state.h"
#include "network/ui/mtx_notice.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"
#include "shell/msg_library.h"

namespace {

constexpr int kBuildHelp = 125;
constexpr int kBuildCode = 259;
constexpr int kRows = 13, kColumns = 44;

struct BuildDialog {
  char kind[1] = {'C'};
  MtxBuildCounters counters;
  bool built = false;
  FormPtr form;
};

// The dialog's description; after a build the Build button has become OK.
FormPtr describe(BuildDialog& d) {
  FormPtr f(frm_menu_new());
  if (!f) return nullptr;
  FormRecord* r = f.get();
  MtxBuildCounters& c = d.counters;
  const bool ok =
      frm_printf(r, "\n\n@[9, ]Full or Condensed Matrix\n\n\n") &&
      frm_printf(r, "@[14, ]Build Statistics\n\n   Number of Nodes in") &&
      frm_printf(r, " Network\n   Number of Neighborhood Nodes\n") &&
      frm_printf(r, "   Number of Nodes without a Link\n   Number of Matrix Rows Built\t \t") &&
      frm_printf(r, "@p[2,35]@fd2[#]", d.kind, &kit::cycle_field, "Space bar toggles", "F,C") &&
      frm_printf(r, "@p[7,35]@f{nodes}p[#####]", &c.nodes, &kit::number16_field) &&
      frm_printf(r, "@p[8,35]@f{neigh}p[#####]", &c.neighborhood, &kit::number16_field) &&
      frm_printf(r, "@p[9,35]@f{links}p[#####]", &c.without_link, &kit::number16_field) &&
      frm_printf(r, "@p[10,35]@f{rows}p[#####]", &c.rows, &kit::number16_field) &&
      (d.built ? frm_printf(r, "@p[12,5]@f{Build}d2[   OK   ]", nullptr, &dlg_button_class,
                            "Save Changes and Exit", "1")
               : frm_printf(r, "@p[12,5]@f{Build}d2h1[ Build ]", nullptr, &dlg_button_class,
                            "Build the matrix", "259")) &&
      frm_printf(r, "@p[12,32]@fd2[ Close ]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  if (!ok) return nullptr;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Build Travel Matrix ", kRows, kColumns, kBuildHelp);
  r->special_keys = dlg_common_keys;
  return f;
}

// Shows the current value of a counter field.
void refresh(kit::Form& f, const char* name) {
  const int n = f.find(name);
  if (n < 0) return;
  kit::Field& fl = f.field(n);
  if (fl.funcs && fl.funcs->load) fl.funcs->load(f, n);
  kit::form_paint_field(f, n);
  display::present();
}

// The break poll of the build loops. Nothing reads the keyboard while the build runs, so the
// waiting input is looked through here: a Ctrl-C is the user's break (the back end may have set
// the flag already), everything else stays queued in its order for after the build.
bool user_break() {
  std::vector<display::Event> keep;
  display::Event ev;
  while (display::poll_event(ev)) {
    if (ev.kind == display::EventKind::Key && ev.key == key::CtrlC) app_set_break_flag(1);
    else keep.push_back(ev);
  }
  for (const display::Event& e : keep) display::push_event(e);
  app_poll_break();
  if (app_status() != kMtxUserBreak) return false;
  app_status() = 0;
  return true;
}

std::string trimmed(const char* field, std::size_t width) {
  std::size_t n = strnlen(field, width);
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string(field, n);
}

std::string host_or_empty(const std::string& dos_path, dos::Resolve how) {
  const auto host = dos::host_path(dos_path, how);
  return host ? *host : std::string();
}

// Builds the matrix of the open environment; the counters on the form grow as it goes. 0 or
// the status that was shown.
int build(BuildDialog& d) {
  kit::Form& f = *d.form;
  d.counters = MtxBuildCounters{};
  for (const char* name : {"nodes", "neigh", "links", "rows"}) refresh(f, name);

  // Whatever matrix was loaded goes first, and the matrix is kept on disk from now on.
  mtx_free();
  EnvState& env = env_state();
  env.header.matrix_in_memory = 0;
  const std::string base = std::string(env.env_dir, strnlen(env.env_dir, sizeof env.env_dir)) +
                           trimmed(env.env_name, sizeof env.env_name);
  const std::string env_path = base + ".ENV";

  MtxProgress progress;
  progress.counters = &d.counters;
  progress.refresh = [&f](const char* name) { refresh(f, name); };
  progress.cancelled = user_break;
  MatrixHandle h;
  MtxLoad w;
  int status = kMtxNoNode;
  if (env.file != nullptr) {
    const std::string mtx_host = host_or_empty(mtx_path_for(env_path), dos::Resolve::Create);
    const NetSettings s = net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&env.header));
    const char kind = d.kind[0] == 'F' ? 'F' : 'C';
    status = mtx_host.empty()
                 ? kMtxFileError
                 : mtx_load_for_build(h, w, net_env_node_reader(env.file), net_env_location_reader(env.file),
                                      s, kind, mtx_host, host_or_empty(base + ".SLM", dos::Resolve::Existing),
                                      progress);
    if (status == 0) status = mtx_build_rows(h, w, kind, env.header.network_criterion, 0, progress);
    for (const char* name : {"nodes", "neigh", "links", "rows"}) refresh(f, name);
  }
  if (status == 0 && mtx_open_file(env_path) != 0) status = kMtxFileError;
  if (status == 0 && env_write_header() != 0) status = kEnvWriteFailed;
  if (status != 0) {
    dlg_message_number(status);
  } else if (const std::string notice = mtx_load_notice(w.left_out); !notice.empty()) {
    // The matrix is built; what it had to leave out of the network is said once.
    dlg_message(notice.c_str());
  }
  // Shown now; left in the status word a break would stop the next build or load at once.
  app_status() = 0;
  return status;
}

}  // namespace

int mtx_build_dialog() {
  app_install_break_handler();
  BuildDialog d;
  d.form = describe(d);
  if (!d.form) return 0;
  for (;;) {
    const int r = kit::form_run(*d.form);
    if (r == kit::result::Esc || (r == 1 && d.built)) {
      kit::form_close(*d.form);
      return r == 1 ? 1 : 0;
    }
    if ((r == kBuildCode || r == key::Alt('B')) && !d.built) {
      // The Build button gives way to OK before the build starts.
      kit::form_close(*d.form);
      d.built = true;
      d.form = describe(d);
      if (!d.form) return 0;
      kit::form_paint(*d.form);
      build(d);
    }
  }
}
