// Rename: a list window's current record gets a new ID. It is written under the new key and
// erased under the old one, in one held update of its file; its mark moves with it; a route's
// member record goes over to the new ID; a node's links are pointed at the new ID by the
// network layer (through the hook the desk installs).
#pragma once

#include <cstdint>

#include "platform/kit/form.h"
#include "records/kf.h"
#include "shell/browse_list.h"

inline constexpr int kRenameHelp = 105;
inline constexpr int kMsgRenameSame = 641;

struct RenameHooks {
  // Points every link into the node record at the new ID and writes the node under it; 0 or a
  // failure status.
  int (*node_links)(KeyedFile* env, void* node_record, const char* new_id8) = nullptr;
};
RenameHooks& ren_hooks();

// The " Rename " dialog for the list's current key: 1 after a rename (the key holds the new
// ID), 0 on Cancel or Esc. It is the browse lists' rename hook.
int ren_rename_dialog(kit::Form& list_form, RecordList& list);
// 0, or the message number: 570 the new ID is taken, 571 a read failed, 606 the old record is
// gone, 572 the write failed (or the node rename failed), 573 the erase or the member record
// failed. On failure nothing of the rename is left in the file.
int ren_rename_record(kit::Form& list_form, RecordList& list, const char* old_id, const char* new_id);
// The same without a list window, for the renames of many records at once.
int ren_rename_in_file(RecordList& list, const char* old_id, const char* new_id);
