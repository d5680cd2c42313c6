/*
 * Copies the records of a list from its data file to another one, and deletes records from a list.
 * The Copy dialog turns its fields into a FilCopyRequest, and fil_copy_listed_records opens the
 * output and runs a Copier over either the marked IDs or, without marks, the records of the list's
 * kind. Records are written in held batches, and a batch is erased from the source only after the
 * output has committed it. Deleting works on the same marks, which sit in the list's ids array and
 * are removed as their records go. A break reaches the copy loop through app_status(), which the
 * dialog sets back to 0 once a run has ended.
 */
#include "shell/fil_copy.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/rec_access.h"
#include "records/rec_batch.h"
#include "records/rec_shared.h"
#include "records/rec_util.h"
#include "records/route_record.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

namespace {

constexpr int kCopyHelp = 78;
// Both the app_status() value that stops a run and the status the run then returns. Whoever
// reports it resets app_status() to 0, or the next run would stop at its first record.
constexpr std::int16_t kMsgBreak = 900;

int write_flag_of(char kind) {
  switch (kind) {
    case 'n': return kWriteFlagNodes;
    case 'o': return kWriteFlagOrders;
    case 'r': return kWriteFlagRoutes;
    default: return kWriteFlagLocations;
  }
}

// The records of a list's kind in key order on one handle, surviving erases between steps.
struct Walk {
  RecordList& l;
  std::vector<std::uint8_t>& rec;
  // Full key of the record delivered last. The walk keeps its own copy because the caller works in
  // the shared buffer between steps.
  std::string last;
  // The first step reads from the lowest key of the kind. Later steps read again at the last key:
  // if that record is still there, one 'n' moves past it; if it was erased, the read has already
  // landed on its successor. With keys A, B, C, both cases give B after A.
  bool next(bool first) {
    const int kl = l.key_len;
    if (first) {
      std::memset(rec.data(), 0, std::size_t(kl));
      if (l.prefix_len > 0) rec[0] = std::uint8_t(l.kind);
    } else {
      std::memcpy(rec.data(), last.data(), std::size_t(kl));
    }
    std::int16_t got = rec_access(l.kind, 'r', l.file, rec.data(), l.prefix_len, kl);
    if (got > 0 && !first && std::memcmp(rec.data(), last.data(), std::size_t(kl)) == 0)
      got = rec_access(l.kind, 'n', l.file, rec.data(), l.prefix_len, 0);
    if (got <= 0) return false;
    last.assign(reinterpret_cast<const char*>(rec.data()), std::size_t(kl));
    return true;
  }
};

// A dispatch date moved by whole days: "no date" stays, a date leaving the day range is refused.
std::int16_t shifted(std::int16_t day, std::int16_t shift, std::int16_t* out) {
  if (day == kFldNoDate || shift == 0) {
    *out = day;
    return 0;
  }
  // The sum is held in 32 bits and checked before it is narrowed: 32000 plus 999 is 32999, which
  // would wrap in 16 bits and could pass as an early day.
  const std::int32_t d = std::int32_t(day) + shift;
  if (d < kFldFirstDay) return kFilShiftBelow;
  if (d > kFldLastDay) return kFilShiftAbove;
  *out = std::int16_t(d);
  return 0;
}

// Carries one copy run. rec_ holds the record in hand, batch_ the uncommitted writes to the
// output, and pending_ the source keys of those writes, so pending_ has to be emptied whenever the
// batch is committed or dropped.
class Copier {
 public:
  Copier(RecordList& l, KeyedFile* out, const FilCopyRequest& rq) : l_(l), out_(out), rq_(rq), batch_(out) {
    rec_.assign(kRecStoredMax, 0);
  }

  // Copies the record in the buffer; 0 or the status that stops the run.
  std::int16_t copy_current() {
    auto* route = reinterpret_cast<RouteRecord*>(rec_.data());
    // The key is kept with its kind prefix, exactly as commit() needs it to erase the source
    // record later.
    std::string id(reinterpret_cast<const char*>(rec_.data()), std::size_t(l_.key_len));
    RouteMemberRecord member;
    if (l_.kind == 'r') {
      std::int16_t date = route->dispatch_date;
      // Both dates, the route's and its member's, are shifted before anything is written, so a
      // refused shift leaves neither half of the pair in the output.
      const std::int16_t e = shifted(route->dispatch_date, rq_.day_shift, &date);
      if (e != 0) return e;
      route->dispatch_date = date;
      // The member record travels with its route; one that is missing starts from the defaults,
      // never from the route copied before.
      std::memset(&member, ' ', sizeof member);
      member.kind = 'm';
      std::memcpy(member.route_id, route->id, 6);
      // Asks for the exact seven-byte key, kind plus route ID. The buffer is blanked again when
      // that fails, so nothing from the attempted read reaches the defaults.
      if (rec_access('m', 'r', l_.file, &member, 7, 7) <= 0) {
        std::memset(&member, ' ', sizeof member);
        std::memcpy(member.route_id, route->id, 6);
        fil_route_header_defaults(member);
      }
      std::int16_t mdate = member.dispatch_date;
      const std::int16_t me = shifted(member.dispatch_date, rq_.day_shift, &mdate);
      if (me != 0) return me;
      member.dispatch_date = mdate;
    }
    if (!batch_.begin()) return kRecWriteFailed;
    std::int16_t w = rec_access(l_.kind, 'w', out_, rec_.data(), l_.key_len, 0);
    if (w == 0 && l_.kind == 'r') w = rec_access('m', 'w', out_, &member, 7, 0);
    if (w != 0) return w;
    // Reached only when each write for this record succeeded; a key listed here earlier could lead
    // to erasing a source record whose copy is incomplete.
    pending_.push_back(id);
    if (int(pending_.size()) >= kRecBatchSize) return commit();
    return 0;
  }

  // Commits the output's batch, then erases its records from the source when asked.
  std::int16_t commit() {
    if (pending_.empty()) return batch_.commit() ? 0 : kRecWriteFailed;
    // When the output cannot be committed, the keys are dropped and the source is left untouched.
    if (!batch_.commit()) {
      pending_.clear();
      return kRecWriteFailed;
    }
    // Counts source records, so a route and its member add one. Counting comes before the erase:
    // records that were copied but could not be erased are still reported as copied.
    copied_ += int(pending_.size());
    std::int16_t result = 0;
    if (rq_.delete_after) {
      RecHeldBatch src(l_.file, int(pending_.size()) + 1);
      std::vector<std::uint8_t> key(kRecStoredMax, 0);
      for (const std::string& id : pending_) {
        if (!src.begin()) return kRecEraseFailed;
        std::memcpy(key.data(), id.data(), id.size());
        const std::int16_t e = rec_access(l_.kind, 'e', l_.file, key.data(), l_.key_len, 0);
        // One failed erase discards the whole source batch. Those records then exist in both
        // files, which is preferred over losing any.
        if (e != 0) {
          result = e;
          break;
        }
        src.done_one();
      }
      if (result != 0) src.discard();
      else if (!src.commit()) result = kRecEraseFailed;
    }
    pending_.clear();
    if (rq_.progress) rq_.progress(copied_);
    return result;
  }

  // Returns 0 or the status that ended the run. Marked IDs are copied in the order of the ids
  // array; without marks the Walk goes through the kind in key order.
  std::int16_t run() {
    std::int16_t result = 0;
    const int id_count = l_.id_len > 0 ? l_.ids_used / l_.id_len : 0;
    if (id_count > 0) {
      // The bound is worked out again on each pass and i moves only after a copy, because
      // unmarking shortens the array. With A, B, C marked and B gone, unmarking B at index 1
      // brings C to index 1, and stepping on would miss it.
      for (int i = 0; i < l_.ids_used / l_.id_len && result == 0;) {
        app_poll_break();
        if (app_status() == kMsgBreak) {
          result = kMsgBreak;
          break;
        }
        char* id = l_.ids + std::ptrdiff_t(i) * l_.id_len;
        std::memset(rec_.data(), 0, std::size_t(l_.key_len));
        if (l_.prefix_len > 0) rec_[0] = std::uint8_t(l_.kind);
        std::memcpy(rec_.data() + l_.prefix_len, id, std::size_t(l_.id_len));
        const std::int16_t got = rec_access(l_.kind, 'r', l_.file, rec_.data(), l_.key_len, l_.key_len);
        if (got == 0) {
          // A marked record that is gone is passed, and its mark with it.
          std::memcpy(l_.key + l_.prefix_len, id, std::size_t(l_.id_len));
          mrk_id_list(l_, 'u');
          continue;
        }
        if (got < 0) {
          result = kFilReadError;
          break;
        }
        result = copy_current();
        ++i;
      }
    } else {
      Walk walk{l_, rec_, {}};
      // Takes away what earlier reads counted as skipped, so the test after the loop reports only
      // records this walk passed over.
      rec_take_skipped();
      for (bool first = true; result == 0; first = false) {
        app_poll_break();
        if (app_status() == kMsgBreak) {
          result = kMsgBreak;
          break;
        }
        if (!walk.next(first)) break;
        result = copy_current();
      }
    }
    // What the output holds so far is kept; a failed write drops only its own batch.
    if (result == 0 || result == kMsgBreak || result == kFilShiftBelow || result == kFilShiftAbove) {
      // The final, partly filled batch goes out here. After a break or a refused date it is
      // committed too, but the original status is returned, not the commit's.
      const std::int16_t c = commit();
      if (result == 0) result = c;
      // The others are copied; records the walk could not read are no success.
      if (result == 0 && rec_state().skipped.count > 0) result = kRecPassedOver;
    } else {
      // Batches committed earlier stay in the output, and copied() still counts them.
      batch_.discard();
      pending_.clear();
    }
    return result;
  }

  int copied() const { return copied_; }

 private:
  RecordList& l_;
  KeyedFile* out_;
  const FilCopyRequest& rq_;
  RecHeldBatch batch_;
  std::vector<std::uint8_t> rec_;
  std::vector<std::string> pending_;
  int copied_ = 0;
};

}  // namespace

// Compares the files themselves and not the path texts, so two spellings of one file match. A path
// that cannot be resolved or a file that does not exist gives false, so a new output name passes.
bool fil_same_file(const std::string& a, const std::string& b) {
  const auto ha = dos::host_path(a), hb = dos::host_path(b);
  if (!ha || !hb) return false;
  std::error_code e1, e2;
  return std::filesystem::equivalent(*ha, *hb, e1) && !e1 && !e2;
}

// A list without an open file gets the same status as an output that cannot be opened. The count
// is zeroed first, so it is valid on each return.
std::int16_t fil_copy_listed_records(RecordList& l, const FilCopyRequest& rq, int* copied) {
  if (copied) *copied = 0;
  if (l.file == nullptr) return kFilCannotOpenOutput;
  KeyedFile* out = kf_open(rq.output_path, kKfNormal);
  if (out == nullptr) return kFilCannotOpenOutput;
  app_install_break_handler();
  // Unmarking a vanished record during the run writes its ID into l.key; the saved key puts the
  // list back where it stood.
  std::string key(l.key, std::size_t(l.key_len));
  Copier c(l, out, rq);
  const std::int16_t result = c.run();
  if (copied) *copied = c.copied();
  std::memcpy(l.key, key.data(), key.size());
  kf_close(out);
  return result;
}

// ---- The Copy dialog -----------------------------------------------------------------------

namespace {

// The form's fields are bound to these members by address. The texts are blank-padded to full
// width with no terminating zero, so they must go through trimmed() or path_of() before use as C
// strings.
struct CopyForm {
  char inpref[80], infile[8], outpref[80], outfile[8];
  std::int16_t shift = 0, delete_after = 0, copied = 0;
  char type = 'e';
};

std::string trimmed(const char* p, int n) {
  std::string s(p, std::size_t(n));
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

std::string path_of(const char* dir, const char* name, char type) {
  // Each buffer is zeroed and one byte longer than its field, which supplies the terminator that
  // the 80- and 8-character fields lack.
  char d[81] = {}, n[9] = {}, out[kFilPathSize] = {};
  std::memcpy(d, trimmed(dir, 80).c_str(), std::min<std::size_t>(trimmed(dir, 80).size(), 80));
  std::memcpy(n, name, 8);
  fil_make_path(d, n, type, out);
  return out;
}

}  // namespace

// Returns 1 only when a finished run also deleted the copied records from the source, so the
// caller knows that the list has changed; otherwise 0.
int fil_copy_routes_dialog(RecordList& l) {
  CopyForm v;
  EnvState& e = env_state();
  const char* dir = l.kind == 'o' ? e.order_dir : l.kind == 'r' ? e.route_dir : e.env_dir;
  const char* name = l.kind == 'o' ? e.order_name : l.kind == 'r' ? e.route_name : e.env_name;
  v.type = l.kind == 'o' ? 'o' : l.kind == 'r' ? 'r' : 'e';
  std::memset(v.inpref, ' ', 80);
  std::memset(v.outpref, ' ', 80);
  const std::size_t dl = std::min<std::size_t>(std::strlen(dir), 80);
  std::memcpy(v.inpref, dir, dl);
  std::memcpy(v.outpref, dir, dl);
  std::memcpy(v.infile, name, 8);
  std::memset(v.outfile, ' ', 8);

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  bool ok = frm_printf(r, "\n Copy From                       Copy To") &&
            frm_printf(r, "\n Directory                       Directory") &&
            frm_printf(r, "\n File                            File\n\n\n");
  // The labels stand where four tab stops of four columns put them, left of their fields.
  if (ok && l.kind == 'r') ok = frm_printf(r, "@[16, ]Days to Shift Route");
  ok = ok && frm_printf(r, "\n@[16, ]Delete IDs After Copying?") && frm_printf(r, "\n\n@[16, ]Number Of Records Copied") &&
       frm_printf(r, "@p[2,11]@f{inpref}pw20[@[80,#]]", v.inpref, &kit::string_field) &&
       frm_printf(r, "@p[3,11]@f{infile}p[@[8,#]]", v.infile, &kit::string_field) &&
       frm_printf(r, "@p[2,43]@f{outpref}w20d3[@[80,#]]", v.outpref, &kit::string_field, nullptr, nullptr, "U<!_") &&
       frm_printf(r, "@p[3,43]@f{outfile}d3[@[8,#]]", v.outfile, &kit::string_field, nullptr, nullptr, "U<_");
  // Stays -1 for kinds other than routes. They get no shift field, and v.shift keeps its 0, which
  // leaves dates as they are.
  int shift_field = -1;
  if (ok && l.kind == 'r') {
    ok = frm_printf(r, "@p[6,40]@fd[####]", &v.shift, &kit::number16_field, "Enter a number from -999 to 999");
    shift_field = r->field_count() - 1;
  }
  ok = ok && frm_printf(r, "@p[7,43]@fd[#]", &v.delete_after, &kit::check_field, "Space bar toggles") &&
       frm_printf(r, "@p[9,43]@f{RecsCopied}p[####]", &v.copied, &kit::number16_field) &&
       frm_printf(r, "@p[12,8]@fh2d2[ Execute ]", nullptr, &dlg_button_class, "Start the process", "258") &&
       frm_printf(r, "@p[12,47]@fd2[  Close  ]", nullptr, &dlg_button_class, "Close the window", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  if (shift_field >= 0) r->field(shift_field).lo = -999, r->field(shift_field).hi = 999;
  dlg_setup_popup(*r, " Copy ", 13, 64, kCopyHelp);
  r->special_keys = dlg_common_keys;
  // Looked up by name because the shift field exists only for routes and moves the numbers of the
  // fields behind it.
  const int outpref = r->find("outpref"), outfile = r->find("outfile"), counter = r->find("RecsCopied");
  const std::string source = path_of(v.inpref, v.infile, v.type);
  // Checks the output directory and file name as the cursor leaves them. The form is stored first
  // so that v holds what was just typed; 1 is returned after a problem has been shown, 0 when the
  // field is in order.
  r->before_field_leave = [&](kit::Form& form, int n) {
    kit::form_store_all(form);
    int problem = 0;
    if (n == outpref) {
      char p[81] = {};
      std::memcpy(p, trimmed(v.outpref, 80).c_str(), trimmed(v.outpref, 80).size());
      if (fld_check_directory(p, sizeof p) != 0) problem = kFilNoDirectory;
    } else if (n == outfile) {
      // Changes the name in v, so the form is loaded again to show the normalised text.
      rec_normalize_id(v.outfile, 8);
      kit::form_load_all(form);
      if (fil_same_file(path_of(v.outpref, v.outfile, v.type), source)) problem = kFilSameFile;
      else problem = fld_check_filename(v.outfile, 8);
    }
    if (problem == 0) return 0;
    kit::tone(1500, 1);
    dlg_field_message(form, problem);
    return 1;
  };
  r->current = outfile;
  bool ran = false;
  int result = 0;
  for (;;) {
    const int x = kit::form_run(*r);
    kit::form_store_all(*r);
    if (x == 0) break;
    if (x != kFilExecute && x != 0x2D00) continue;  // Execute or Alt-X
    // After a successful run Execute only gives a message. A run that failed leaves ran false and
    // may be tried again.
    if (ran) {
      dlg_message_number(kFilRunAlready);
      continue;
    }
    const std::string out = path_of(v.outpref, v.outfile, v.type);
    // Tested again because leaving the directory field checks only that the directory exists;
    // changing it after the file name can still point the output at the source.
    if (out.empty() || fil_same_file(out, source)) {
      dlg_message_number(out.empty() ? kFilCannotOpenOutput : kFilSameFile);
      continue;
    }
    // 0 means a new file was made and 1 that it was there already; in that case the records are
    // added to it only if the user agrees.
    const int made = env_create_data_file(out);
    if (made == 1) {
      if (!dlg_note(0, kFilCopyOutputExists, kFilCopyOutputExists2)) continue;
    } else if (made != 0) {
      dlg_message_number(kFilCannotOpenOutput);
      continue;
    }
    FilCopyRequest rq;
    rq.output_path = out;
    rq.day_shift = v.shift;
    rq.delete_after = v.delete_after != 0;
    // Called after each committed batch. The counter is 16 bits wide, so larger counts show as
    // 32767, and load moves the number into the field's text before it is painted.
    rq.progress = [&](int n) {
      v.copied = std::int16_t(std::min(n, 32767));
      if (counter >= 0 && r->field(counter).funcs && r->field(counter).funcs->load) r->field(counter).funcs->load(*r, counter);
      kit::form_paint_field(*r, counter);
    };
    int copied = 0;
    const std::int16_t st = fil_copy_listed_records(l, rq, &copied);
    v.copied = std::int16_t(std::min(copied, 32767));
    // Skipped records are reported, but the run still counts as done, since the rest was copied.
    if (st == kRecPassedOver) dlg_tell_skipped_records(rec_take_skipped());
    else if (st != 0) {
      dlg_message_number(st);
      app_status() = 0;
      continue;
    }
    app_status() = 0;
    ran = true;
    if (rq.delete_after) {
      // The marked records no longer exist in the source, so the marks go with them and the list
      // returns to browsing.
      l.ids_used = 0;
      l.mode = kListBrowse;
      result = 1;
    }
  }
  kit::form_close(*r);
  return result;
}

// ---- Delete --------------------------------------------------------------------------------

namespace {

// Erases one record of the list's kind by its ID; a node goes with every link into it, in one
// held update, so a failed unlink erases nothing. 0, or the status.
std::int16_t erase_one(RecordList& l, const char* id, std::vector<std::uint8_t>& rec) {
  std::memset(rec.data(), 0, std::size_t(l.key_len));
  if (l.prefix_len > 0) rec[0] = std::uint8_t(l.kind);
  std::memcpy(rec.data() + l.prefix_len, id, std::size_t(l.id_len));
  if (l.kind == 'n') {
    // Without the hook a node is refused and not erased on its own, because links to it would be
    // left in other nodes.
    auto remove = browse_state().hooks.delete_nodes;
    return std::int16_t(remove ? remove(l.file, id, 1) : kRecEraseFailed);
  }
  return rec_access(l.kind, 'e', l.file, rec.data(), l.key_len, 0);
}

// Expects the record in the buffer, not just its key, since a route's displayed ID is made from
// the record. Other kinds show the key text behind the prefix, without trailing blanks.
std::string display_id(RecordList& l, const std::vector<std::uint8_t>& rec) {
  if (l.kind == 'r') {
    char shown[6];
    rte_display_id(*reinterpret_cast<const RouteRecord*>(rec.data()), shown);
    return trimmed(shown, 6);
  }
  return trimmed(reinterpret_cast<const char*>(rec.data()) + l.prefix_len, l.id_len);
}

}  // namespace

// Returns 1 if at least one record was deleted, even when a later batch failed, so the caller can
// refresh the list; 0 when nothing changed.
int fil_delete_listed_ids(kit::Form& form, RecordList& l) {
  const EditionSettings& ed = edition_settings();
  // Deleting any kind needs the write flag for routes as well as the flag of the kind itself.
  if (ed.write_flags[write_flag_of(l.kind)] == 0 || ed.write_flags[kWriteFlagRoutes] == 0) {
    dlg_message_number(kRecReadOnly);
    return 0;
  }
  std::vector<std::uint8_t> rec(kRecStoredMax, 0);
  // In browse mode the array holds no marks (the map keeps the routes it plots there).
  const int marked = l.mode != kListBrowse && l.id_len > 0 ? l.ids_used / l.id_len : 0;
  std::int16_t problem = 0;
  int deleted = 0;
  // Several marks get one question for the lot. A single mark takes the other branch, where the
  // question names the record.
  if (marked > 1) {
    if (!dlg_note(0, kFilDeleteAll)) return 0;
    if (l.kind == 'n') {
      // Nodes go all together: one walk over the node file takes the links into any of them
      // out of the others.
      auto remove = browse_state().hooks.delete_nodes;
      problem = std::int16_t(remove ? remove(l.file, l.ids, marked) : kRecEraseFailed);
      if (problem == kMsgBreak) app_status() = 0;  // shown below, not left pending
      if (problem == 0) {
        deleted = marked;
        l.ids_used = 0;
      }
    }
    // Other kinds in held batches; the marks of a batch go only once it is committed.
    const int per_batch = kRecBatchSize;
    // Each pass removes the marks it dealt with, which is what brings ids_used down to 0 and ends
    // the loop.
    while (l.kind != 'n' && l.ids_used > 0 && problem == 0) {
      const int n = std::min(per_batch, l.ids_used / l.id_len);
      std::vector<std::string> ids;
      // The IDs are copied out first because unmarking below changes the array they come from.
      for (int i = 0; i < n; ++i) ids.emplace_back(l.ids + std::ptrdiff_t(i) * l.id_len, std::size_t(l.id_len));
      RecHeldBatch batch(l.file, n + 1);
      int erased = 0;
      for (const std::string& id : ids) {
        std::memset(rec.data(), 0, std::size_t(l.key_len));
        if (l.prefix_len > 0) rec[0] = std::uint8_t(l.kind);
        std::memcpy(rec.data() + l.prefix_len, id.data(), id.size());
        const std::int16_t got = rec_access(l.kind, 'r', l.file, rec.data(), l.key_len, l.key_len);
        if (got == 0) continue;  // gone already: only its mark goes
        if (got < 0) {
          problem = kFilReadError;
          break;
        }
        if (!batch.begin()) {
          problem = kRecEraseFailed;
          break;
        }
        const std::int16_t e = erase_one(l, id.data(), rec);
        if (e != 0) {
          problem = e;
          break;
        }
        ++erased;
        batch.done_one();
      }
      if (problem != 0) {
        // Drops this batch only: its records and marks both stay, so the user can try again, while
        // batches committed before it remain deleted.
        batch.discard();
        break;
      }
      if (!batch.commit()) {
        problem = kRecEraseFailed;
        break;
      }
      // IDs that were already gone lose their mark but are not counted, so a run that finds only
      // such IDs returns 0.
      deleted += erased;
      for (const std::string& id : ids) {
        std::memcpy(l.key + l.prefix_len, id.data(), id.size());
        if (l.prefix_len > 0) l.key[0] = l.kind;
        mrk_id_list(l, 'u');
      }
    }
    if (l.ids_used == 0) l.mode = kListBrowse;
  } else {
    std::string id;
    if (marked == 1) {
      id.assign(l.ids, std::size_t(l.id_len));
    } else {
      const int row = form.current;
      // Without marks the current row is meant. Rows outside the list, or protected ones, end the
      // call with no message.
      if (row < 0 || row >= kListRows || row >= form.field_count() || form.field(row).protect) return 0;
      // For routes the stored IDs of the page are used, since the shown form of a route ID can
      // differ from its key.
      if (l.kind == 'r' && l.page_ids) {
        id.assign(l.page_ids + std::ptrdiff_t(row) * l.id_len, std::size_t(l.id_len));
      } else {
        const kit::Field& fl = form.field(row);
        id = fl.has_editable() ? fl.value() : fl.text;
        // The key is blank-padded to its full length, so a shorter text from the row has to be
        // padded before it can match.
        id.resize(std::size_t(l.id_len), ' ');
      }
    }
    std::memset(rec.data(), 0, std::size_t(l.key_len));
    if (l.prefix_len > 0) rec[0] = std::uint8_t(l.kind);
    std::memcpy(rec.data() + l.prefix_len, id.data(), id.size());
    const std::int16_t got = rec_access(l.kind, 'r', l.file, rec.data(), l.key_len, l.key_len);
    if (got == 0) problem = kFilNotFound;
    else if (got < 0) problem = kFilReadError;
    else {
      // Asked only after the record has been read: the ID shown comes from it, and a record that
      // is gone gets its message without a question.
      const std::string question = "Delete ID #" + display_id(l, rec) + "?";
      if (!dlg_yes_no(question.c_str())) return 0;
      problem = erase_one(l, id.data(), rec);
      if (problem == 0) {
        ++deleted;
        l.ids_used = 0;
        l.mode = kListBrowse;
      }
    }
  }
  if (problem != 0) dlg_message_number(problem);
  return deleted > 0 ? 1 : 0;
}
