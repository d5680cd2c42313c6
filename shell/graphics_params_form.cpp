/*
 * Edits a 0/1 word through a pop-up form. The word becomes three blank-padded characters in a
 * local buffer, the form edits that buffer, and only a result of 1 stores the fields and turns the
 * trimmed text back into the word.
 */
#include "shell/fld_pick_list.h"
#include "shell/graphics_params_form.h"

#include <cstring>

#include "platform/kit/fields.h"
#include "records/env_file.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"

namespace {

constexpr int kGraphicsHelp = 18;
constexpr char kListPrompt[] = "Press Any Key For A List";

}  // namespace

int env_graphics_dialog(std::int16_t* word) {
  char shown[3];
  std::memset(shown, ' ', sizeof shown);
  // A null word shows the form as for 0; the result is still returned, but nothing is written.
  const char* text = env_graphics_text(word ? *word : 0);
  std::memcpy(shown, text, std::strlen(text));

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  if (!frm_printf(r, "\n Display Graphics@p[1,19]@fd2[###]", shown, &PickListField, kListPrompt,
                  "ON,OFF") ||
      !frm_printf(r, "@p[3,4]@fd2[  OK  ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") ||
      !frm_printf(r, "@p[3,19]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit Without Saving", "0"))
    return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Graphics Parameters ", 5, 30, kGraphicsHelp);

  r->special_keys = dlg_common_keys;
  const int result = kit::form_run(*r);
  if (result == 1) kit::form_store_all(*r);
  kit::form_close(*r);
  f.reset();
  if (result == 1 && word) {
    char value[4] = {shown[0], shown[1], shown[2], '\0'};
    // Trailing blanks are cut from the right, so "ON " is converted as "ON".
    for (int i = 2; i >= 0 && value[i] == ' '; --i) value[i] = '\0';
    *word = env_graphics_word(value);
  }
  return result;
}
