/*
 * Sets one field of a location, either in the list's buffer or over a whole run of locations.
 * loc_set_apply checks the value and edits memory only; change_one adds the write inside a held
 * batch, and finish commits or drops what is still open and reports the count. Both runs pass
 * every location through the list's single record buffer, so whatever the caller had there is
 * overwritten.
 */
#include "locations/loc_set.h"

#include <cctype>
#include <cstring>

#include "locations/loc_record.h"
#include "records/rec_access.h"
#include "records/rec_batch.h"
#include "shell/field_parse.h"

namespace {

// The word counts only when padded with blanks to eight characters: "BLANKET " is an ordinary
// value.
bool clears(const char* v) { return v[0] == ' ' || std::memcmp(v, "BLANK   ", 8) == 0; }

// Soft windows are durations of 0..2880 minutes, none (0) stored as -1, as the Windows page
// stores them.
std::int16_t soft_minutes(const char* value, std::int16_t* minutes) {
  char text[8];
  std::memcpy(text, value, 8);
  std::int16_t m = 0;
  // A nonzero result is passed on as the message number and *minutes is left alone. For example,
  // 49:00 is 2940 minutes, above the limit of 2880.
  const int r = fld_parse_time_or_quantity(text, &m, 0, 2880, 8);
  if (r != 0) return std::int16_t(r);
  *minutes = m == 0 ? -1 : m;
  return 0;
}

}  // namespace

// The result doubles as the case number in loc_set_apply, so the name table and that switch must
// keep the same order. Names match exactly, including upper and lower case.
int loc_set_field_index(const char* name, int length) {
  if (name == nullptr) return -1;
  while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\0')) --length;
  for (int i = 0; i < kLocSetFieldCount; ++i)
    if (int(std::strlen(kLocSetFields[i])) == length && std::memcmp(name, kLocSetFields[i], std::size_t(length)) == 0)
      return i;
  return -1;
}

std::int16_t loc_set_apply(LocationRecord& r, int field, const char value[8], int rc, int zc) {
  if (field < 0 || field >= kLocSetFieldCount) return kLocSetNoField;
  // Both classes are checked before the references below are formed, even for fields that use
  // neither, such as Type.
  if (rc < 0 || rc > 8 || zc < 0 || zc > 4) return kLocSetNoField;
  RouteClassSection& s = r.route_class[rc];
  ZoneClassSection& z = r.zone_class[zc];
  const bool clear = clears(value);
  const char first = value[0];
  switch (field) {
    case 0:    // After Soft Window
    case 4: {  // Before Soft Window
      // Clearing skips the parser and leaves -1, the stored form of no soft window.
      std::int16_t m = -1;
      if (!clear) {
        const std::int16_t e = soft_minutes(value, &m);
        if (e != 0) return e;
      }
      // One value goes to all windows of the class that have an open time; an unused window, open
      // -1, keeps what it had.
      for (LocationWindow& w : s.windows)
        if (w.open != -1) (field == 0 ? w.soft_after : w.soft_before) = m;
      return 0;
    }
    case 1:    // Alternate Dest
    case 2: {  // Alternate Origin
      char* target = field == 1 ? z.alt_destination : z.alt_origin;
      if (clear) {
        std::memset(target, 0xFF, 8);
        return 0;
      }
      char id[8];
      std::memcpy(id, value, 8);
      // The check runs on a copy, and that copy is stored only after it passes, so a refused ID
      // leaves the target as it was.
      const int e = fld_check_id(id, 8);
      if (e != 0) return std::int16_t(e);
      std::memcpy(target, id, 8);
      return 0;
    }
    case 3:  // Balance
      if (clear) s.balance = char(0xFF);
      else if (first == 'Y' || first == 'N') s.balance = first;
      else return kLocSetBadBalance;
      return 0;
    case 5:  // Mall/Town: a mall/town without its sequence would be refused by the Zones page
      if (clear) {
        std::memset(z.mall_town, 0xFF, 8);
        z.mall_town_seq = 0xFF;
      } else {
        std::memcpy(z.mall_town, value, 8);
        // A sequence already in 1..250 is kept, so 12 stays 12; the cleared value 0xFF is 255, out
        // of range, and becomes 1.
        if (z.mall_town_seq < 1 || z.mall_town_seq > 250) z.mall_town_seq = 1;
      }
      return 0;
    case 6:  // Plot Type
      if (clear) r.plot_status = ' ';
      else if (std::isalnum(static_cast<unsigned char>(first))) r.plot_status = first;
      else return kLocSetBadPlot;
      return 0;
    case 7:  // Priority
      if (clear) s.priority = char(0xFF);
      else if (first >= 'A' && first <= 'E') s.priority = first;
      else return kLocSetBadPriority;
      return 0;
    case 8:  // Type
      // Cleared means blanks here but 0xFF for Zone ID. Both take the first three characters of
      // the value and ignore the rest.
      if (clear) std::memset(r.type, ' ', 3);
      else std::memcpy(r.type, value, 3);
      return 0;
    case 9:  // Zone ID
      if (clear) std::memset(z.zone, 0xFF, 3);
      else std::memcpy(z.zone, value, 3);
      return 0;
    default:
      return kLocSetNoField;
  }
}

std::int16_t loc_set_field(RecordList& list, const char* name, const char value[8], int rc, int zc) {
  if (list.record == nullptr) return kLocSetNoField;
  // An unknown name becomes index -1, which loc_set_apply answers with kLocSetNoField.
  return loc_set_apply(*static_cast<LocationRecord*>(list.record), loc_set_field_index(name, int(std::strlen(name))),
                       value, rc, zc);
}

namespace {

// Changes and writes the location in the list's buffer inside the open batch.
std::int16_t change_one(RecordList& list, RecHeldBatch& batch, int field, const char* value, int rc, int zc) {
  auto& loc = *static_cast<LocationRecord*>(list.record);
  // The value is applied before the batch is begun, so a value refused at the first location
  // leaves nothing opened or written.
  const std::int16_t e = loc_set_apply(loc, field, value, rc, zc);
  if (e != 0) return e;
  if (!batch.begin()) return kRecWriteFailed;
  const std::int16_t w = rec_access('l', 'w', list.file, &loc, 9, 0);
  if (w != 0) return w;
  return batch.done_one() ? 0 : kRecWriteFailed;
}

// Ends a run: what is open is committed after a refused value (the locations before it keep
// their change) and dropped after a failed write (the file refused the batch).
std::int16_t finish(RecHeldBatch& batch, std::int16_t result, int* changed) {
  // Only a failed write and a read-only file drop the open batch; a missing location or a refused
  // value still commits it. A commit that fails replaces a result of 0 but does not hide an
  // earlier error.
  if (result == 0 || (result != kRecWriteFailed && result != kRecReadOnly)) {
    if (!batch.commit() && result == 0) result = kRecWriteFailed;
  } else {
    batch.discard();
  }
  // Taken after the commit or discard, so it leaves out changes that were dropped.
  if (changed) *changed = batch.committed();
  return result;
}

}  // namespace

std::int16_t loc_set_marked(RecordList& list, const char* name, const char value[8], int rc, int zc, int* changed) {
  const int field = loc_set_field_index(name, int(std::strlen(name)));
  RecHeldBatch batch(list.file);
  if (field < 0) return finish(batch, kLocSetNoField, changed);
  // ids_used counts characters, not IDs: 24 used at a length of 8 is 3 IDs. A length of 0 gives an
  // empty run instead of a division by zero.
  const int count = list.id_len > 0 ? list.ids_used / list.id_len : 0;
  std::int16_t result = 0;
  for (int i = 0; i < count && result == 0; ++i) {
    list.key[0] = 'l';
    std::memcpy(list.key + 1, list.ids + std::ptrdiff_t(i) * list.id_len, 8);
    auto& loc = *static_cast<LocationRecord*>(list.record);
    std::memcpy(loc.id, list.key + 1, 8);
    // A read succeeds with a positive result, unlike the write in change_one, where 0 is success.
    if (rec_access('l', 'r', list.file, &loc, 9, 9) <= 0) {
      result = kListReadFailed;
      break;
    }
    result = change_one(list, batch, field, value, rc, zc);
  }
  return finish(batch, result, changed);
}

std::int16_t loc_set_all(RecordList& list, const char* name, const char value[8], int rc, int zc, int* changed) {
  const int field = loc_set_field_index(name, int(std::strlen(name)));
  RecHeldBatch batch(list.file);
  if (field < 0) return finish(batch, kLocSetNoField, changed);
  auto& loc = *static_cast<LocationRecord*>(list.record);
  std::int16_t result = 0;
  // Empties the tally left by earlier walks, so that the count tested after the loop belongs to
  // this run.
  rec_take_skipped();
  // The walk continues from the ID in the buffer; this works because none of the ten fields
  // changes the ID.
  for (bool first = true; result == 0 && loc_walk(list.file, loc, first); first = false)
    result = change_one(list, batch, field, value, rc, zc);
  // The others are changed; the records the walk could not read are the caller's to tell.
  if (result == 0 && rec_state().skipped.count > 0) result = kRecPassedOver;
  return finish(batch, result, changed);
}
