// The desk's own program-wide state: what start-up sets up, the main loop and its click modes
// use, and shut-down takes down again. One struct, one accessor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "records/state_stack.h"
#include "shell/browse_list.h"

inline constexpr char kProgramVersion[] = "10.0*09/29/95*";  // 14 characters, no terminator used
inline constexpr int kVersionLength = 14;
inline constexpr int kDefLibPathLength = 80;

// Sizes of the work records and lists, as the data files and the suite's other programs know them.
inline constexpr int kOrderWorkSize = 116;
inline constexpr int kRouteWorkSize = 12492;
inline constexpr int kLocationWorkSize = 3036;
inline constexpr int kNodeWorkSize = 392;
inline constexpr int kRouteListCapacity = 1500;
inline constexpr int kRouteIdLength = 6;
inline constexpr int kTravelPathEntries = 10;   // the routes whose travel path the map draws
inline constexpr int kTravelPathEntrySize = 16;

// Where the map band lies on the screen (pixels).
inline constexpr int kMapTop = 32;
inline constexpr int kMapBottom = 464;
inline constexpr std::int16_t kMapWidth = 640;
inline constexpr std::int16_t kMapHeight = kMapBottom - kMapTop;

struct DeskState {
  char resume = '0';                         // '1' after another program of the suite ran
  std::vector<std::uint8_t> program_state;   // this program's 652-byte state record
  ProgramStateRecord saved{};                // the saved-state copy a resume restores from
  ProgramContext context;                    // names, version and edition crossing a switch
  char version[kVersionLength] = {};         // program version field
  char deflib_path[kDefLibPathLength + 1] = {};
  bool help_open = false;

  // Work records and lists (allocated at start-up, freed at shut-down).
  std::vector<std::uint8_t> order_work, route_work, location_work, node_work;
  std::unique_ptr<RecordList> route_list;    // the route browse list over the route file
  // The environment browse list (locations or nodes) over the location work record: the Node
  // and Location Lists run on it, a program switch saves it and the resumed start restores it.
  std::unique_ptr<RecordList> env_list;
  char path_trace[4] = {' ', ' ', ' ', ' '};
  char route_loaded = '0';
  std::int16_t route_file_open = 0;

  // What the main loop and its click modes keep.
  std::int16_t click_x = 0, click_y = 0;
  std::int16_t click_kind = 0, pick_kind = 0;
  std::int16_t colour_mode = 2;              // 1 zone colours, 2 location-type colours
  std::int16_t route_class_index = 0;
  std::int16_t goto_record = -50;
  // The three words the map reset keeps between one Reset and the next.
  std::int16_t reset_words[3] = {1, 0, 0};
  bool exit_requested = false;               // Exit confirmed
  bool close_requested = false;              // the display asked to close (window closed)
};

DeskState& desk_state();
// Back to the state of program start, the map display's included (tests run several start-ups
// in one process).
void desk_state_reset();
