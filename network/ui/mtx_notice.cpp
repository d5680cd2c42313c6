/*
 * Builds the text shown for skipped matrix input: a line for nodes, then one naming the first
 * skipped record.
 */
#include "network/ui/mtx_notice.h"

#include "shell/msg_library.h"
#include "shell/msg_note.h"

std::string mtx_load_notice(const MtxLeftOut& left_out) {
  std::string out;
  if (left_out.nodes > 0) {
    const MsgArg n(left_out.nodes);
    out = msg_format(msg_text_trimmed(kMtxNodesLeftOut, kMsgTextMax), &n, 1);
  }
  if (left_out.records > 0) {
    const std::string id = left_out.first.substr(0, left_out.first.find_last_not_of(' ') + 1);
    const MsgArg arg(id);
    if (!out.empty()) out += "\n";
    out += msg_format(msg_text_trimmed(kMtxRecordLeftOut, kMsgTextMax), &arg, 1);
    // Three skipped records give the first one's id and (+2).
    if (left_out.records > 1) out += " (+" + std::to_string(left_out.records - 1) + ")";
  }
  return out;
}
