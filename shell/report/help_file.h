// The on-line help file "KARVEN.HLP": an index from (help number, field number) to screen
// numbers and the screens themselves, read from an open file on demand.
//
// Layout: lines before the first "%%" line are a preamble; the lines up to the next "%%" line
// are the index ("a,b:c" maps help number a, field b to screen c; '!' starts a comment); after
// it come the screens, each started by ".N" (N > 0) and made of a title line and text lines;
// ".!" lines are comments anywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Results of hlp_load.
inline constexpr int kHlpLoaded = 0;
inline constexpr int kHlpNoMemory = 1;
inline constexpr int kHlpBadArguments = 2;
inline constexpr int kHlpNoIndex = 3;

// The limit on a screen's text that the desk passes.
inline constexpr int kHlpTextLimit = 5000;

struct HelpScreen {
  int number = 0;
  std::string title;
  std::string text;  // lines, each ending in '\n'
};

struct HelpFile {
  std::FILE* file = nullptr;  // not owned: the desk opens and closes it
  int text_limit = 0;
  int a_max = 0;
  int b_max = 0;
  std::vector<std::int32_t> index;   // a_max rows of b_max + 1 screen numbers
  long first_screen = -1;            // where the screen section begins
  std::map<int, long> positions;     // screen number -> offset of its start line
  int highest_found = 0;             // highest screen start seen so far
  long scan_resume = -1;             // where to read on past highest_found
  HelpScreen last;                   // the screen read last
};

inline constexpr char kHelpFileName[] = "KARVEN.HLP";

// Finds "KARVEN.HLP" along the DOS PATH and opens it for reading in binary mode; null when it is
// not there. The caller closes it at shut-down.
std::FILE* hlp_open_along_path();

// Reads the index of an open help file. `limit` is the text limit of a screen.
int hlp_load(HelpFile& h, std::FILE* file, int limit);

// The screen number for help number `help` in the field numbered `field` (0 for the form as a
// whole, n + 1 for its field n); 0 when there is no help.
int hlp_lookup(const HelpFile& h, int help, int field);

// Reads screen `number`; false when the file has no such screen. A repeated request for the
// screen read last reads nothing and gives the kept copy.
bool hlp_read_screen(HelpFile& h, int number, HelpScreen& out);

// Lookup and read in one: false when there is no help for that form and field.
bool hlp_find(HelpFile& h, int help, int field, HelpScreen& out);

// The desk's one help file, open from start-up to shut-down.
HelpFile& hlp_state();
// Finds and loads KARVEN.HLP: 0 loaded, -1 not found along PATH (the desk shows message 132),
// else the load's result (message 131); on failure the file is closed again.
int hlp_start(int limit = kHlpTextLimit);
void hlp_stop();
// The look-up the window kit calls when the user asks for help in a form (help number, field
// number + 1): true with the screen's title and text.
bool hlp_lookup_text(int help, int field, std::string& title, std::string& text);
