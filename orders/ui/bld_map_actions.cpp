#include "orders/ui/bld_map_actions.h"

#include "mapview/map_state.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"

int bld_map_action_allowed(std::int16_t routes_shown, KeyedFile* route_file, int routes_needed) {
  int refusal = 0;
  if (route_file == nullptr) {
    refusal = kMsgNoRouteFile;
  } else if (routes_shown == 0) {
    refusal = kMsgRoutesNotShown;
  } else if (routes_needed != 0) {
    const RecordList* list = map_state().route_list;
    if (list == nullptr || list->ids_used <= 0) refusal = kMsgNoMarkedRoutes;
  }
  if (refusal == 0) return 1;
  dlg_message_number(refusal);
  return 0;
}
