/*
 * Moves a record to a new ID within one held update of its file, and asks for that ID in a small
 * dialog. The dialog checks the field and passes both IDs on; the file routine then probes the new
 * key, reads the old record, writes it under the new key and erases the old one. The list's key
 * buffer is shared by these steps and switches between the two IDs: it ends on the new ID after
 * success and on the old one after a failure in the file work.
 */
#include "shell/ren_rename.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/kit/fields.h"
#include "platform/kit/screen.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

RenameHooks& ren_hooks() {
  // One set of hooks serves the whole program; node_links stays null until it is installed.
  static RenameHooks h;
  return h;
}

namespace {

constexpr int kMsgExists = 570;
constexpr int kMsgReadFailed = 571;
constexpr int kMsgGone = 606;
constexpr int kMsgWriteFailed = 572;
constexpr int kMsgEraseFailed = 573;
constexpr int kIdField = 10;  // both IDs are compared blank-padded to this width

// The ID starts after the key's prefix: a location key is the letter l and eight characters, so
// its ID is at offset 1.
char* id_of(RecordList& l) { return l.key + l.prefix_len; }

// Copies id_len bytes without looking for a terminator, so the ID must be blank-padded to that
// length. A key kept in its own buffer is also copied to the start of the record, so that the two
// agree.
void set_id(RecordList& l, const char* id) {
  std::memcpy(id_of(l), id, std::size_t(l.id_len));
  if (l.key != static_cast<char*>(l.record)) std::memcpy(l.record, l.key, std::size_t(l.key_len));
}

// Reads the record of the key buffer's ID by its exact key into a scratch buffer: 1 found,
// 0 not, -1 a read error.
int probe(RecordList& l, std::vector<std::uint8_t>& scratch) {
  // Reading into scratch keeps a hit on the new key from replacing the contents of the list's own
  // record.
  std::memcpy(scratch.data(), l.key, std::size_t(l.key_len));
  const std::int16_t r = rec_access(l.kind, 'r', l.file, scratch.data(), l.key_len, l.key_len);
  return r > 0 ? 1 : r == 0 ? 0 : -1;
}

}  // namespace

int ren_rename_in_file(RecordList& l, const char* old_id, const char* new_id) {
  const RecordKind* kind = rec_kind(l.kind);
  if (kind == nullptr || l.file == nullptr) return kMsgReadFailed;
  std::vector<std::uint8_t> scratch(kRecStoredMax + 16, 0);
  set_id(l, new_id);
  int found = probe(l, scratch);
  // A read error stops the rename as well, because it does not show that the new ID is free.
  if (found != 0) {
    set_id(l, old_id);
    return found > 0 ? kMsgExists : kMsgReadFailed;
  }
  set_id(l, old_id);
  std::memcpy(scratch.data(), l.key, std::size_t(l.key_len));
  // The record is read again from the file, so what moves is the stored state and not the list's
  // possibly older copy.
  const std::int16_t got = rec_access(l.kind, 'r', l.file, scratch.data(), l.key_len, l.key_len);
  if (got <= 0) return got == 0 ? kMsgGone : kMsgReadFailed;
  std::memcpy(l.record, scratch.data(), std::size_t(kind->size));

  // The record under its new key, the route's member record and the erase of the old record
  // are one change of the file.
  if (kf_update(l.file, 'h') != 0) return kMsgWriteFailed;
  // From here on a failure only sets status, so that every path reaches the code below that ends
  // the held update, with 'd' after a failure and 'r' otherwise.
  int status = 0;
  if (l.kind == 'n') {
    char id8[8];
    std::memcpy(id8, new_id, 8);
    // Without an installed hook a node rename fails with 572. The hook gets eight bytes, so new_id
    // must hold that many for a node.
    const int rc = ren_hooks().node_links ? ren_hooks().node_links(l.file, scratch.data(), id8) : -1;
    if (rc != 0) status = kMsgWriteFailed;
  } else {
    std::vector<std::uint8_t> copy(scratch.begin(), scratch.begin() + kind->size);
    std::memcpy(copy.data() + l.prefix_len, new_id, std::size_t(l.id_len));  // a record's key is its first bytes
    const std::int16_t w = rec_access(l.kind, 'w', l.file, copy.data(), l.key_len, 0);
    // A negative result gives message 572, any other non-zero result 573.
    if (w < 0) status = kMsgWriteFailed;
    else if (w != 0) status = kMsgEraseFailed;
    if (status == 0 && l.kind == 'r') {
      RouteMemberRecord m;
      // The member key is the letter m and six bytes of route ID, seven in all. Only the ID is
      // exchanged after the read, so the other member data goes over unchanged. A route without a
      // member record needs nothing here.
      std::memset(&m, ' ', sizeof m);
      m.kind = 'm';
      std::memcpy(m.route_id, old_id, 6);
      if (rec_access('m', 'r', l.file, &m, 7, 7) > 0) {
        std::memcpy(m.route_id, new_id, 6);
        if (rec_access('m', 'w', l.file, &m, 7, 0) != 0) status = kMsgEraseFailed;
      }
    }
  }
  if (status == 0) {
    std::vector<std::uint8_t> old(scratch.size(), 0);
    // The key buffer still holds the old ID at this point, which makes it the key to erase; it
    // must not be switched earlier.
    std::memcpy(old.data(), l.key, std::size_t(l.key_len));
    if (rec_access(l.kind, 'e', l.file, old.data(), l.key_len, 0) != 0) status = kMsgEraseFailed;
  }
  if (status != 0) {
    kf_update(l.file, 'd');
    set_id(l, old_id);
    return status;
  }
  if (kf_update(l.file, 'r') != 0) {
    set_id(l, old_id);
    return kMsgWriteFailed;
  }
  // mrk_id_list works on the list's current key, so the key is set to the old ID to test and
  // remove its mark, then to the new one to set it. This waits until the file update has
  // succeeded, so a failed rename leaves the marks alone.
  if (l.ids_used > 0) {
    set_id(l, old_id);
    if (mrk_id_list(l, 'v') == 1) {
      mrk_id_list(l, 'u');
      set_id(l, new_id);
      mrk_id_list(l, 'm');
    }
  }
  set_id(l, new_id);
  return 0;
}

namespace {

// The new ID of the rename dialog, upper-cased in its field: 0 when it can be taken, else 1
// with its message shown.
int ren_new_id_check(kit::Form& form, int new_field, const char* old_id, int w) {
  kit::Field& fl = form.field(new_field);
  std::string t = fl.value();
  // Both IDs are compared over ten bytes, so the field's text is padded like old_id: "OLD" becomes
  // OLD and seven blanks.
  t.resize(std::size_t(kIdField), ' ');
  int msg = fld_check_id(t.data(), std::int16_t(w));
  if (msg == 0 && std::memcmp(t.data(), old_id, std::size_t(kIdField)) == 0) msg = kMsgRenameSame;
  fl.set_value(t.substr(0, std::size_t(w)));
  kit::form_paint_field(form, new_field);
  if (msg == 0) return 0;
  kit::tone(1500, 1);
  dlg_field_message(form, msg);
  return 1;
}

}  // namespace

int ren_rename_record(kit::Form&, RecordList& l, const char* old_id, const char* new_id) {
  return ren_rename_in_file(l, old_id, new_id);
}

int ren_rename_dialog(kit::Form& list_form, RecordList& l) {
  const int w = l.id_len;
  // The buffers below hold IDs of up to ten characters; a list with wider ones gets no dialog and
  // the same 0 as a Cancel.
  if (w <= 0 || w > kIdField) return 0;
  char old_id[kIdField + 1], new_id[kIdField + 1];
  std::memset(old_id, ' ', sizeof old_id);
  std::memset(new_id, ' ', sizeof new_id);
  // A copy is needed because the rename changes the key buffer that id_of points into.
  std::memcpy(old_id, id_of(l), std::size_t(w));

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  if (!frm_printf(r, "@p[2,6]Old ID@p[4,6]New ID") ||
      !frm_printf(r, "@p[2,14]@f{oldid}pd3[@[%d,#]]", old_id, &kit::string_field, nullptr, nullptr, nullptr,
                  std::int16_t(w)) ||
      !frm_printf(r, "@p[4,14]@f{newid}d3[@[%d,#]]", new_id, &kit::string_field, nullptr, nullptr, "U<_",
                  std::int16_t(w)) ||
      !frm_printf(r, "@p[7,3]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") ||
      !frm_printf(r, "@p[7,18]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0"))
    return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Rename ", 8, 29, kRenameHelp);
  r->special_keys = dlg_common_keys;
  const int new_field = r->find("newid");
  // Cancel is found as the last field, so a field added after it would break the mouse test below.
  const int cancel = r->field_count() - 1;

  // The new ID is checked whenever the field is left (but not for Cancel).
  r->before_field_leave = [&](kit::Form& form, int n) -> int {
    if (n != new_field) return 0;
    if (form.leaving_by_mouse &&
        kit::form_field_at(form, display::mouse_x() / 8, display::mouse_y() / 16) == cancel)
      return 0;
    return ren_new_id_check(form, new_field, old_id, w);
  };
  r->leave_check = [&](kit::Form& form, int code) -> int {
    // Code 0 is the Cancel button's, so a refused ID cannot keep the user in the dialog.
    if (code == 0 || form.current != new_field) return 0;
    return ren_new_id_check(form, new_field, old_id, w);
  };
  r->current = new_field;

  int result = 0;
  for (;;) {
    const int code = kit::form_run(*r);
    if (code != 1) break;
    kit::form_store_all(*r);
    // The check is repeated because leave_check passes over the ID when the cursor is on another
    // field, such as the OK button.
    if (ren_new_id_check(*r, new_field, old_id, w) != 0) {
      r->current = new_field;
      continue;
    }
    const int msg = ren_rename_record(list_form, l, old_id, new_id);
    if (msg == 0) {
      result = 1;
      break;
    }
    // After a failed rename the loop shows the form again; old_id is unchanged, so the user can
    // try another ID.
    dlg_message_number(msg);
  }
  kit::form_close(*r);
  return result;
}
