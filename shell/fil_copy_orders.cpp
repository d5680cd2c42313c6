/*
 * Turns the order entries held in routes into records of an order file, with an engine and a form
 * that drives it. The form normalizes and checks the file names, creates the output, then calls
 * fil_copy_route_orders(), which closes the current order file, opens the files of the run and
 * hands them to an OrderCopier. The copier walks the routes, decides for each entry between a
 * plain copy, changed quantities, a merge or a newly built order, and holds the changes in one
 * batch per file. Its flush() must commit the output before the sources, so that an order leaves a
 * source only once it is stored elsewhere.
 */
#include "shell/fil_copy_orders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/rec_access.h"
#include "records/rec_batch.h"
#include "records/rec_util.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"
#include "shell/fil_copy.h"
#include "shell/frm_language.h"

namespace {

constexpr int kCopyOrderHelp = 79;
constexpr std::int16_t kMsgBreak = 900;
// Bytes of an order ID. Route entries and order records hold it at this fixed length, so it is
// copied with memcpy and not as a terminated string.
constexpr int kOrderKey = 10;

// Brings a 64-bit result into the range 0 to the largest T: for int16_t, -5 becomes 0 and 40000
// becomes 32767. The test must come before the cast, which would otherwise change the value.
template <typename T>
T clamped(std::int64_t v) {
  if (v < 0) return T(0);
  if (v > std::int64_t(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return T(v);
}

// A pickup slot of 0xFF or a space marks an unused entry; copy_route() passes over it.
bool entry_in_use(const RouteOrderEntry& e) { return e.pickup_slot != 0xFF && e.pickup_slot != ' '; }

bool same_quantities(const OrderRecord& o, const RouteOrderEntry& e) {
  return o.weight == e.weight && o.volume == e.volume && o.pieces == e.pieces && o.pallets == e.pallets;
}

void take_quantities(OrderRecord& o, const RouteOrderEntry& e) {
  o.weight = e.weight;
  o.volume = e.volume;
  o.pieces = e.pieces;
  o.pallets = e.pallets;
}

// Tested after a subtraction: an order with nothing left in any of the four quantities is erased
// from its source, otherwise the rest is written back.
bool all_zero(const OrderRecord& o) { return o.weight == 0 && o.volume == 0 && o.pieces == 0 && o.pallets == 0; }

// One order of a file by ID: 1 read, 0 none, -1 a read failure.
int read_order(KeyedFile* f, const char* id, OrderRecord& o) {
  // The record is cleared first so that only the key is set going in and nothing of an earlier
  // order remains in it.
  std::memset(&o, 0, sizeof o);
  std::memcpy(o.id, id, kOrderKey);
  const std::int16_t got = rec_access('o', 'r', f, &o, kOrderKey, kOrderKey);
  return got > 0 ? 1 : got == 0 ? 0 : -1;
}

// Writes from a copy: the record access leaves the packed form in the buffer it writes.
std::int16_t write_order(KeyedFile* f, const OrderRecord& o) {
  OrderRecord copy = o;
  return rec_access('o', 'w', f, &copy, kOrderKey, 0);
}

std::int16_t erase_order(KeyedFile* f, const char* id) {
  OrderRecord key;
  std::memset(&key, 0, sizeof key);
  std::memcpy(key.id, id, kOrderKey);
  return rec_access('o', 'e', f, &key, kOrderKey, 0);
}

class OrderCopier {
 public:
  // The batches get the largest int as their size, which leaves the commit points to flush(). A
  // source batch that committed by itself could remove orders the output does not hold yet.
  OrderCopier(RecordList& l, const FilCopyOrdersRequest& rq, KeyedFile* out, std::vector<KeyedFile*> sources)
      : l_(l), rq_(rq), out_(out), sources_(std::move(sources)), out_batch_(out, std::numeric_limits<int>::max()) {
    for (KeyedFile* s : sources_) source_batches_.push_back(std::make_unique<RecHeldBatch>(s, std::numeric_limits<int>::max()));
    // One buffer serves as key on the way in and as the whole route record on the way out, so it
    // has the size of the largest stored record.
    route_.assign(kRecStoredMax, 0);
  }

  // With marked IDs only those routes are copied, otherwise the file is walked by key. Both ways
  // end in the same place: a commit after success or a break, a discard after a failure.
  std::int16_t run() {
    std::int16_t result = 0;
    const int id_count = l_.id_len > 0 ? l_.ids_used / l_.id_len : 0;
    if (id_count > 0) {
      // The bound is worked out anew each time because unmarking shortens the ID list. With A, B
      // and C marked and B gone, i stays at 1 after the unmark and finds C there, so i advances
      // only after a copied route.
      for (int i = 0; i < l_.ids_used / l_.id_len && result == 0;) {
        if ((result = poll()) != 0) break;
        const char* id = l_.ids + std::ptrdiff_t(i) * l_.id_len;
        std::memset(route_.data(), 0, std::size_t(l_.key_len));
        if (l_.prefix_len > 0) route_[0] = std::uint8_t(l_.kind);
        std::memcpy(route_.data() + l_.prefix_len, id, std::size_t(l_.id_len));
        const std::int16_t got = rec_access('r', 'r', l_.file, route_.data(), l_.key_len, l_.key_len);
        if (got == 0) {
          // A marked route that is gone is passed, and its mark with it.
          std::memcpy(l_.key + l_.prefix_len, id, std::size_t(l_.id_len));
          // Unmarking works on the list's own key field, which is why the ID is put there first
          // and why fil_copy_route_orders() restores that field after the run.
          mrk_id_list(l_, 'u');
          continue;
        }
        if (got < 0) {
          result = kFilRouteNotFound;
          break;
        }
        result = copy_route();
        ++i;
      }
    } else {
      std::string last;
      // Takes away what earlier reads left in the skipped list, so that the count tested at the
      // end belongs to this walk alone.
      rec_take_skipped();
      for (bool first = true; result == 0; first = false) {
        if ((result = poll()) != 0) break;
        // The next route after the last one copied, by its key, whatever the copy changed.
        const int kl = l_.key_len;
        if (first) {
          std::memset(route_.data(), 0, std::size_t(kl));
        } else {
          std::memcpy(route_.data(), last.data(), std::size_t(kl));
        }
        std::int16_t got = rec_access('r', 'r', l_.file, route_.data(), l_.prefix_len, kl);
        // The read can land on the route just copied or on a later one. If the last key was 0005
        // and it is found again, a step to the next record is needed; if 0005 has gone, the read
        // already stands on its successor and a step would miss it.
        if (got > 0 && !first && std::memcmp(route_.data(), last.data(), std::size_t(kl)) == 0)
          got = rec_access('r', 'n', l_.file, route_.data(), l_.prefix_len, 0);
        if (got == 0) break;
        if (got < 0) {
          result = kFilReadError;
          break;
        }
        // Kept apart from route_, which the next read overwrites; the comparison above needs the
        // old key.
        last.assign(reinterpret_cast<const char*>(route_.data()), std::size_t(kl));
        result = copy_route();
      }
    }
    // What committed stays; a break keeps what the run has done so far, a failure drops only the
    // open batch.
    if (result == 0 || result == kMsgBreak) {
      const std::int16_t c = flush();
      // After a break the status stays 900 even if this commit fails; only a run without an
      // earlier status takes over the result of the commit.
      if (result == 0) result = c;
      // The other routes' orders are copied; routes the walk could not read are no success.
      if (result == 0 && rec_state().skipped.count > 0) result = kRecPassedOver;
    } else {
      discard();
    }
    return result;
  }

  // These counts rise only in flush(), so entries still held or discarded are not in them.
  int copied() const { return copied_; }
  int deleted() const { return deleted_; }

 private:
  // Called once per route, so a break lets the route in hand finish before the run ends.
  std::int16_t poll() {
    app_poll_break();
    return app_status() == kMsgBreak ? kMsgBreak : 0;
  }

  // A long route may be spread over several batches. If an entry fails, its batch is dropped by
  // run(), while batches committed earlier in the same route stay.
  std::int16_t copy_route() {
    const auto& route = *reinterpret_cast<const RouteRecord*>(route_.data());
    for (const RouteOrderEntry& e : route.orders) {
      if (!entry_in_use(e)) continue;
      const std::int16_t r = copy_entry(route, e);
      if (r != 0) return r;
      // Each entry changes the output once and each source at most once.
      if (out_batch_.pending() >= kRecBatchSize) {
        const std::int16_t c = flush();
        if (c != 0) return c;
      }
    }
    return 0;
  }

  // Handles one entry, with a as the order from the source and b as the one from the output. An
  // order in the output is merged into; one found only in a source is copied, with the entry's
  // quantities if they differ; one found nowhere is built from the entry.
  std::int16_t copy_entry(const RouteRecord& route, const RouteOrderEntry& e) {
    OrderRecord a, b;
    int source = -1;
    // The first source that holds the order wins and ends the search; later sources with the same
    // ID are neither read nor changed for this entry.
    for (std::size_t s = 0; s < sources_.size() && source < 0; ++s) {
      const int got = read_order(sources_[s], e.order_id, a);
      if (got < 0) return kFilReadError;
      if (got > 0) source = int(s);
    }
    const int in_output = read_order(out_, e.order_id, b);
    if (in_output < 0) return kFilReadError;
    const bool merge = in_output > 0;
    // Never true together with merge, so of the two steps below that alter b at most one applies.
    const bool changed = !merge && source >= 0 && !same_quantities(a, e);
    if (source < 0 && !merge) {
      std::memset(&a, ' ', sizeof a);
      std::memcpy(a.id, e.order_id, kOrderKey);
      // The caller has checked that this hook is installed. It receives a record of spaces with
      // only the ID set and fills it from the route and the entry.
      browse_state().hooks.order_from_route_entry(route, e, a);
    }
    if (!out_batch_.begin()) return kRecWriteFailed;
    if (merge || changed) {
      // An order already in the output with a frequency of 2 or more keeps its quantities and is
      // written back as it was.
      if (merge && b.frequency < 2) fil_add_order_quantities(b, e);
      // b must be taken from a before the subtraction below. With a source weight of 500 and an
      // entry weight of 200, the output gets 200 and the source keeps 300.
      if (changed) {
        b = a;
        take_quantities(b, e);
      }
      if (rq_.delete_after && source >= 0) {
        fil_subtract_order_quantities(a, e);
        const std::int16_t r = take_out_of_source(source, a, all_zero(a));
        if (r != 0) return r;
      }
      const std::int16_t w = write_order(out_, b);
      if (w != 0) return w;
    } else {
      const std::int16_t w = write_order(out_, a);
      if (w != 0) return w;
      // Here the source quantities equal the entry's, so nothing would be left and the order is
      // erased whole. A built order has source -1 and nothing to erase.
      if (rq_.delete_after && source >= 0) {
        const std::int16_t r = take_out_of_source(source, a, true);
        if (r != 0) return r;
      }
    }
    // Counted only after all changes for the entry went through; the count stays pending until the
    // output commits.
    out_batch_.done_one();
    ++pending_copied_;
    return 0;
  }

  // Erases the order from its source, or writes what is left of it there.
  std::int16_t take_out_of_source(int s, const OrderRecord& rest, bool erase) {
    RecHeldBatch& batch = *source_batches_[std::size_t(s)];
    if (!batch.begin()) return erase ? kRecEraseFailed : kRecWriteFailed;
    const std::int16_t r = erase ? erase_order(sources_[std::size_t(s)], rest.id) : write_order(sources_[std::size_t(s)], rest);
    if (r != 0) return r;
    batch.done_one();
    // An order that is only reduced in its source does not count as deleted.
    if (erase) ++pending_deleted_;
    return 0;
  }

  // Commits the output's batch, then the sources' (a failed output commit drops them).
  std::int16_t flush() {
    // The output goes first: if the run stops between the commits, an order is in both files
    // rather than in neither.
    if (!out_batch_.commit()) {
      for (auto& b : source_batches_) b->discard();
      pending_copied_ = pending_deleted_ = 0;
      return kRecWriteFailed;
    }
    copied_ += pending_copied_;
    pending_copied_ = 0;
    std::int16_t result = 0;
    // A failed commit does not end the loop; the remaining sources still get theirs, since the
    // output already holds their orders.
    for (auto& b : source_batches_)
      if (!b->commit() && result == 0) result = kRecEraseFailed;
    if (result == 0) deleted_ += pending_deleted_;
    pending_deleted_ = 0;
    if (rq_.progress) rq_.progress(copied_, deleted_);
    return result;
  }

  void discard() {
    out_batch_.discard();
    for (auto& b : source_batches_) b->discard();
    pending_copied_ = pending_deleted_ = 0;
  }

  RecordList& l_;
  // Held by reference, so the request must outlive the copier.
  const FilCopyOrdersRequest& rq_;
  KeyedFile* out_;
  std::vector<KeyedFile*> sources_;
  RecHeldBatch out_batch_;
  std::vector<std::unique_ptr<RecHeldBatch>> source_batches_;
  std::vector<std::uint8_t> route_;
  int pending_copied_ = 0, pending_deleted_ = 0, copied_ = 0, deleted_ = 0;
};

// Takes a fixed-width field padded with spaces; one that is all spaces gives an empty string.
std::string trimmed(const char* p, int n) {
  std::string s(p, std::size_t(n));
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

std::string order_path(const char* name8) {
  // The directory and name fields have no terminator of their own. The zeroed arrays, one byte
  // longer than the 80 and 8 bytes copied, supply it.
  char d[81] = {}, n[9] = {}, out[kFilPathSize] = {};
  const std::string dir = trimmed(env_state().order_dir, 80);
  std::memcpy(d, dir.data(), std::min<std::size_t>(dir.size(), 80));
  std::memcpy(n, name8, 8);
  fil_make_path(d, n, 'o', out);
  return out;
}

// The current order file again, after the run; the order lists follow the new handle.
std::int16_t reopen_current(KeyedFile* old) {
  EnvState& st = env_state();
  st.order_file = kf_open(order_path(st.order_name), kKfNormal);
  RecordList* list = browse_state().order_list.get();
  // The old handle is already closed and serves only for comparison. Without the exchange the list
  // would go on using a closed file.
  if (list != nullptr && list->file == old) list->file = st.order_file;
  return st.order_file != nullptr ? 0 : kFilSourceCannotOpen;
}

}  // namespace

// The sums are made in 64 bits so they cannot overflow before they are clamped: a volume of 65000
// plus 1000 gives 65535.
void fil_add_order_quantities(OrderRecord& o, const RouteOrderEntry& e) {
  o.weight = clamped<std::int32_t>(std::int64_t(o.weight) + e.weight);
  o.volume = clamped<std::uint16_t>(std::int64_t(o.volume) + e.volume);
  o.pieces = clamped<std::uint16_t>(std::int64_t(o.pieces) + e.pieces);
  o.pallets = clamped<std::int16_t>(std::int64_t(o.pallets) + e.pallets);
}

void fil_subtract_order_quantities(OrderRecord& o, const RouteOrderEntry& e) {
  o.weight = clamped<std::int32_t>(std::int64_t(o.weight) - e.weight);
  // Volume and pieces are unsigned, so they are compared first; 3 minus 5 cast back to 16 bits
  // would give 65534 instead of 0.
  o.volume = o.volume < e.volume ? std::uint16_t(0) : std::uint16_t(o.volume - e.volume);
  o.pieces = o.pieces < e.pieces ? std::uint16_t(0) : std::uint16_t(o.pieces - e.pieces);
  o.pallets = clamped<std::int16_t>(std::int64_t(o.pallets) - e.pallets);
}

// Whatever can be refused without touching a file is tested first. From the moment the current
// order file is closed there is no early return, so that every path reaches the closing and
// reopening at the end.
std::int16_t fil_copy_route_orders(RecordList& l, const FilCopyOrdersRequest& rq, int* copied, int* deleted) {
  if (copied) *copied = 0;
  if (deleted) *deleted = 0;
  if (browse_state().hooks.order_from_route_entry == nullptr) return kFilNotAvailable;
  if (l.file == nullptr) return kFilRouteNotFound;
  // No file twice, whatever the spelling: one writer per file, and a source read while the
  // output is written would not be the file it seems.
  for (std::size_t i = 0; i < rq.source_paths.size(); ++i) {
    if (fil_same_file(rq.source_paths[i], rq.output_path)) return kFilNamedTwice;
    for (std::size_t j = 0; j < i; ++j)
      if (fil_same_file(rq.source_paths[i], rq.source_paths[j])) return kFilNamedTwice;
  }
  EnvState& st = env_state();
  KeyedFile* const current = st.order_file;
  if (current != nullptr) {
    // The current order file may itself be the output or a source of the run, and then it would be
    // open twice.
    kf_close(current);
    st.order_file = nullptr;
  }
  std::int16_t result = 0;
  KeyedFile* out = kf_open(rq.output_path, kKfNormal);
  std::vector<KeyedFile*> sources;
  if (out == nullptr) result = kFilCannotOpenOutput;
  for (std::size_t i = 0; i < rq.source_paths.size() && result == 0; ++i) {
    // Read-only unless the run takes orders out of them.
    KeyedFile* s = kf_open(rq.source_paths[i], rq.delete_after ? kKfNormal : kKfReadOnly);
    if (s == nullptr) result = kFilSourceCannotOpen;
    else sources.push_back(s);
  }
  if (result == 0) {
    app_install_break_handler();
    std::string key(l.key, std::size_t(l.key_len));
    // The copier lives only inside this block, so its batches are destroyed before the files they
    // point to are closed.
    OrderCopier c(l, rq, out, sources);
    result = c.run();
    if (copied) *copied = c.copied();
    if (deleted) *deleted = c.deleted();
    std::memcpy(l.key, key.data(), key.size());
  }
  for (KeyedFile* s : sources) kf_close(s);
  if (out != nullptr) kf_close(out);
  if (current != nullptr) {
    const std::int16_t r = reopen_current(current);
    // A failed reopening is reported only when the run itself succeeded, so it does not hide the
    // first error.
    if (result == 0) result = r;
  }
  return result;
}

// ---- The Copy Order dialog -----------------------------------------------------------------

namespace {

// The form fields are bound to these members by address, so the struct must stay in place while
// the form is in use. The names are 8 bytes without a terminator.
struct CopyOrderForm {
  char routefile[8], orderfile[8], source[kFilOrderSources][8];
  std::int16_t delete_after = 0, copied = 0, deleted = 0;
};

bool blank(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\0') return false;
  return true;
}

bool order_file_exists(const char* name8) {
  KeyedFile* f = kf_open(order_path(name8), kKfReadOnly);
  if (f == nullptr) return false;
  kf_close(f);
  return true;
}

// The check of one source field: 0, 660 or 652.
int check_source(const CopyOrderForm& v, int s) {
  if (blank(v.source[s], 8)) return 0;
  const std::string path = order_path(v.source[s]);
  // Equal names are caught by the plain comparison, other spellings of one file by
  // fil_same_file(). This test stands before the one for existence, so a clash with the output is
  // reported first.
  if (!blank(v.orderfile, 8) && (std::memcmp(v.source[s], v.orderfile, 8) == 0 || fil_same_file(path, order_path(v.orderfile))))
    return kFilNamedTwice;
  if (!order_file_exists(v.source[s])) return kFilSourceMissing;
  for (int o = 0; o < kFilOrderSources; ++o) {
    if (o == s || blank(v.source[o], 8)) continue;
    if (std::memcmp(v.source[s], v.source[o], 8) == 0 || fil_same_file(path, order_path(v.source[o]))) return kFilNamedTwice;
  }
  return 0;
}

// Does not ask whether the output exists, since the dialog creates it when missing. The name must
// be normalized beforehand for the byte comparison to work.
int check_output(CopyOrderForm& v) {
  const int f = fld_check_filename(v.orderfile, 8);
  if (f != 0) return f;
  for (int s = 0; s < kFilOrderSources; ++s) {
    if (blank(v.source[s], 8)) continue;
    if (std::memcmp(v.source[s], v.orderfile, 8) == 0 || fil_same_file(order_path(v.source[s]), order_path(v.orderfile)))
      return kFilNamedTwice;
  }
  return 0;
}

}  // namespace

int fil_copy_orders_dialog(RecordList& l) {
  CopyOrderForm v;
  std::memcpy(v.routefile, env_state().route_name, 8);
  std::memset(v.orderfile, ' ', 8);
  std::memset(v.source, ' ', sizeof v.source);

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  // The chain stops at the first part that cannot be added, and the dialog then returns without
  // being shown.
  bool ok = frm_printf(r, "\n Copy From             Copy To") &&
            frm_printf(r, "\n Route File            Order File\n\n Source Order Files") &&
            frm_printf(r, "\n\n\n\n Delete Source Order IDs After Copying?\n@[47,_]\n") &&
            frm_printf(r, "\n Orders Copied         Orders Deleted") &&
            frm_printf(r, "@p[2,12]@f{routefile}p[@[8,#]]", v.routefile, &kit::string_field) &&
            frm_printf(r, "@p[2,34]@f{orderfile}d3[@[8,#]]", v.orderfile, &kit::string_field, nullptr, nullptr, "U<_");
  // Row and column of each source field. For s = 4 the spec below begins with @p[6,10]@f{source5},
  // the name by which the field is looked up again later.
  static constexpr int kSourceAt[kFilOrderSources][2] = {{5, 1}, {5, 10}, {5, 19}, {6, 1}, {6, 10}, {6, 19}};
  for (int s = 0; s < kFilOrderSources && ok; ++s) {
    char spec[48];
    std::snprintf(spec, sizeof spec, "@p[%d,%d]@f{source%d}d3[@[8,#]]", kSourceAt[s][0], kSourceAt[s][1], s + 1);
    ok = frm_printf(r, spec, v.source[s], &kit::string_field, nullptr, nullptr, "U<_");
  }
  ok = ok && frm_printf(r, "@p[8,40]@fd[#]", &v.delete_after, &kit::check_field, "Space bar toggles") &&
       frm_printf(r, "@p[11,15]@f{RecsCopied}p[####]", &v.copied, &kit::number16_field) &&
       frm_printf(r, "@p[11,38]@f{RecsDeleted}p[####]", &v.deleted, &kit::number16_field) &&
       frm_printf(r, "@p[13,6]@fh2d2[ Execute ]", nullptr, &dlg_button_class, "Start the process", "258") &&
       frm_printf(r, "@p[13,32]@fd2[  Close  ]", nullptr, &dlg_button_class, "Close the window", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Copy Order ", 14, 47, kCopyOrderHelp);
  r->special_keys = dlg_common_keys;
  const int orderfile = r->find("orderfile"), counter = r->find("RecsCopied"), dcounter = r->find("RecsDeleted");
  int source_field[kFilOrderSources];
  for (int s = 0; s < kFilOrderSources; ++s) source_field[s] = r->find(("source" + std::to_string(s + 1)).c_str());
  // Stores the typed text into v, normalizes it there and loads it back so the screen shows the
  // name that is checked. A problem beeps, shows its message and returns 1 to refuse the leave.
  r->before_field_leave = [&](kit::Form& form, int n) {
    kit::form_store_all(form);
    int problem = 0;
    if (n == orderfile) {
      rec_normalize_id(v.orderfile, 8);
      kit::form_load_all(form);
      problem = check_output(v);
    } else {
      for (int s = 0; s < kFilOrderSources; ++s) {
        if (n != source_field[s]) continue;
        rec_normalize_id(v.source[s], 8);
        kit::form_load_all(form);
        problem = check_source(v, s);
      }
    }
    if (problem == 0) return 0;
    kit::tone(1500, 1);
    dlg_field_message(form, problem);
    return 1;
  };
  // The field is loaded from its variable before painting, because the counters change in v and
  // not through the form.
  auto repaint = [&](int field) {
    if (field < 0) return;
    if (r->field(field).funcs && r->field(field).funcs->load) r->field(field).funcs->load(*r, field);
    kit::form_paint_field(*r, field);
  };
  r->current = orderfile;
  bool ran = false;
  for (;;) {
    const int x = kit::form_run(*r);
    kit::form_store_all(*r);
    if (x == 0) break;
    if (x != kFilExecute && x != 0x2D00) continue;  // Execute or Alt-X
    // One completed run per dialog. After a failed or broken run the flag stays false, so Execute
    // can be tried again.
    if (ran) {
      dlg_message_number(kFilRunAlready);
      continue;
    }
    // The checks once more: a field left by a click is not checked on the way out.
    rec_normalize_id(v.orderfile, 8);
    int problem = check_output(v);
    for (int s = 0; s < kFilOrderSources && problem == 0; ++s) {
      rec_normalize_id(v.source[s], 8);
      problem = check_source(v, s);
    }
    kit::form_load_all(*r);
    if (problem != 0) {
      dlg_message_number(problem);
      continue;
    }
    FilCopyOrdersRequest rq;
    rq.output_path = order_path(v.orderfile);
    for (int s = 0; s < kFilOrderSources; ++s)
      if (!blank(v.source[s], 8)) rq.source_paths.push_back(order_path(v.source[s]));
    rq.delete_after = v.delete_after != 0;
    // 0 means the file was created and 1 that it was there already, which needs the user's
    // consent; any other value is a failure.
    const int made = env_create_data_file(rq.output_path);
    if (made == 1) {
      if (!dlg_note(0, kFilCopyOutputExists, kFilCopyOutputExists2)) continue;
    } else if (made != 0) {
      dlg_message_number(kFilCannotOpenOutput);
      continue;
    }
    rq.progress = [&](int c, int d) {
      // The form shows 16-bit numbers, so larger counts stop at 32767 instead of turning negative.
      v.copied = std::int16_t(std::min(c, 32767));
      v.deleted = std::int16_t(std::min(d, 32767));
      repaint(counter);
      repaint(dcounter);
    };
    int copied = 0, deleted = 0;
    const std::int16_t st = fil_copy_route_orders(l, rq, &copied, &deleted);
    // Set again from the results: a run that ends before its first flush never calls progress, and
    // the numbers of an earlier attempt would stay on screen.
    v.copied = std::int16_t(std::min(copied, 32767));
    v.deleted = std::int16_t(std::min(deleted, 32767));
    repaint(counter);
    repaint(dcounter);
    // A break leaves its status set; without this reset the next run would stop at its first poll.
    app_status() = 0;
    // Routes passed over as unreadable are listed, but the run counts as done, unlike the other
    // statuses, which allow another try.
    if (st == kRecPassedOver) {
      dlg_tell_skipped_records(rec_take_skipped());
    } else if (st != 0) {
      dlg_message_number(st);
      continue;
    }
    ran = true;
  }
  kit::form_close(*r);
  return 0;
}
