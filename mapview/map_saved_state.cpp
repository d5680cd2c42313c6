/*
 * Turns the map's state into the parts of a program switch's state block and takes them back at
 * the resumed start. Packing copies the single values but passes the lists as spans into the live
 * state, so that state must stay unchanged until the block is built. On the way back,
 * map_restore_road_labels reads the lists, the overlay and the layer flags from the block, while
 * map_restore_saved_words reads the single values from the record. Neither sets the current view,
 * which the second needs in place as the fallback for the home view.
 */
#include "mapview/map_saved_state.h"

#include <algorithm>
#include <cstring>

#include "mapview/map_state.h"
#include "records/env_file.h"
#include "records/map_label_list.h"
#include "records/rec_state.h"

namespace {

// Copies nothing: the span is valid only as long as the memory behind it.
std::span<const std::uint8_t> bytes(const void* p, std::size_t n) {
  return {static_cast<const std::uint8_t*>(p), n};
}

// A part of the block, no longer than its room.
std::span<const std::uint8_t> part(std::span<const std::uint8_t> block, std::size_t at, std::size_t size,
                                   std::size_t entry, int room) {
  // The offset is tested first so that the subtraction cannot wrap; adding offset and size instead
  // could overflow and let a bad pair through.
  if (at > block.size() || size > block.size() - at) return {};
  // The division drops an incomplete last entry. With 40-byte road labels, 1200 bytes make 30
  // entries, and a room of 20 cuts that to 800 bytes.
  const std::size_t n = std::min<std::size_t>(size / entry, static_cast<std::size_t>(room));
  return block.subspan(at, n * entry);
}

}  // namespace

void map_pack_saved_state(PstMapState& out) {
  const MapState& m = map_state();
  out.hand_back_a = m.hand_back_a;
  out.hand_back_c = m.hand_back_c;
  std::memcpy(out.view, &m.view, sizeof out.view);
  std::memcpy(out.reset_view, &m.reset_view, sizeof out.reset_view);
  out.link_label_setting = m.label_kinds[0];
  out.location_label_setting = m.label_kinds[1];
  out.node_label_setting = m.label_kinds[2];
  // The ring holds at most 8 zones; the restore applies the same limits.
  out.zone_ring_next = static_cast<std::int16_t>(std::clamp<int>(m.zone_ring_count, 0, 8));
  out.zone_class = env_state().zone_class;
  std::memcpy(out.zone_ring, m.zone_ring, sizeof out.zone_ring);
  for (int i = 0; i < 3; ++i) {
    const RoadLabelList& l = m.road_labels[i];
    // The clamp comes before the cast, since a negative count would turn into a huge size.
    out.road_labels[i] = bytes(l.entries, static_cast<std::size_t>(std::clamp<int>(l.count, 0, kRoadLabelMax)) * kRoadLabelSize);
  }
  out.highlights = bytes(m.highlighted.names,
                         static_cast<std::size_t>(std::clamp<int>(m.highlighted.count, 0, kHighlightMax)) * kHighlightSize);
  // The map label list belongs to the record state, not to the map state.
  const MapLabelList& labels = rec_state().labels;
  out.map_labels = bytes(labels.entries, static_cast<std::size_t>(std::clamp<int>(labels.count, 0, kMapLabelMax)) * kMapLabelSize);
  out.overlay = bytes(m.overlay.entries, static_cast<std::size_t>(std::clamp<int>(m.overlay.count, 0, kOverlayMax)) * kOverlaySize);
  std::memcpy(out.layer_flags, m.layers.w, sizeof out.layer_flags);
}

bool map_restore_road_labels(char resume, const ProgramStateRecord& record, std::span<const std::uint8_t> block) {
  MapState& m = map_state();
  // Emptied before the block is looked at, so the early return below leaves no old labels or
  // highlights counted.
  for (RoadLabelList& l : m.road_labels) l.count = 0;
  m.highlighted.count = 0;
  PstBlockLayout lay;
  // A block whose layout cannot be worked out is handled like a fresh start.
  if (resume != '1' || !pst_block_layout(block, lay)) {
    m.layers = LayerFlags{};
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    // A part that lies outside the block comes back empty and gives a count of 0, without stopping
    // the rest of the restore.
    const auto p = part(block, lay.road_labels[i], lay.road_labels_size[i], kRoadLabelSize, kRoadLabelMax);
    std::memcpy(m.road_labels[i].entries, p.data(), p.size());
    m.road_labels[i].count = static_cast<std::int16_t>(p.size() / kRoadLabelSize);
  }
  const auto hl = part(block, lay.highlights, lay.highlights_size, kHighlightSize, kHighlightMax);
  std::memcpy(m.highlighted.names, hl.data(), hl.size());
  m.highlighted.count = static_cast<std::int16_t>(hl.size() / kHighlightSize);
  // The label list is rebuilt entry by entry: it stays sorted and within its room whatever the
  // block held.
  map_label_list('i', 0, nullptr, nullptr);
  const auto ml = part(block, lay.map_labels, lay.map_labels_size, kMapLabelSize, kMapLabelMax);
  for (std::size_t at = 0; at < ml.size(); at += kMapLabelSize) {
    MapLabelEntry e;
    // Copied out because an entry in the byte block need not be aligned for its type.
    std::memcpy(&e, ml.data() + at, sizeof e);
    const int width = map_label_key_width(e.type);
    // Width 0 means a type without a key, so the entry is skipped.
    if (width == 0) continue;
    std::int16_t value = e.value;
    map_label_list('a', e.type, e.key, &value);
  }
  const auto ov = part(block, lay.overlay, lay.overlay_size, kOverlaySize, kOverlayMax);
  std::memcpy(m.overlay.entries, ov.data(), ov.size());
  m.overlay.count = static_cast<std::int16_t>(ov.size() / kOverlaySize);
  // The lists and the overlay are already restored here; a switch to program 86 or a block too
  // short for the flags costs only the flags.
  if (record.next_program == kProgRecomputeFlags || lay.layer_flags + kLayerFlagsSize > block.size()) {
    m.layers = LayerFlags{};
    return false;
  }
  std::memcpy(m.layers.w, block.data() + lay.layer_flags, kLayerFlagsSize);
  return true;
}

void map_restore_saved_words(char resume, const ProgramStateRecord& r) {
  if (resume != '1') return;
  MapState& m = map_state();
  // The view is the one of the switch again: the overlay taken back belongs to it.
  map_overlay_bind_view();
  m.hand_back_a = r.hand_back_a;
  m.hand_back_c = r.hand_back_c;
  m.label_kinds[0] = r.link_label_setting;
  m.label_kinds[1] = r.location_label_setting;
  m.label_kinds[2] = r.node_label_setting;
  // Held to 0 to 8 again, as the record may come from elsewhere.
  m.zone_ring_count = static_cast<std::int16_t>(std::clamp<int>(r.zone_ring_next, 0, 8));
  std::memcpy(m.zone_ring, r.zone_ring, sizeof m.zone_ring);
  // A class outside 0 to 4 leaves the current one standing.
  if (r.zone_class >= 0 && r.zone_class <= 4) env_state().zone_class = r.zone_class;
  ViewExtent home;
  // Read into a local first, so that both axes can be tested before the home view changes. The
  // tests are strict: an extent of zero width or height is refused.
  std::memcpy(&home, r.reset_view, sizeof home);
  // A home view the state could not have held is replaced by the view the start came up with.
  m.reset_view = home.x_max > home.x_min && home.y_max > home.y_min ? home : m.view;
}
