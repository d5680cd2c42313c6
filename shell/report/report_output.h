// Text reports (the geocoding and site-analysis logs) written to a file or the printer: the
// caller fills the one control block, puts a command letter in it and calls rpt_control, which
// opens the output, writes the heading, ends the report and closes the output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ReportControl {
  char output_name[80];     // NUL-terminated; "prt..." means the printer, "prn" is the printer
  std::FILE* stream;        // set by 'o'
  char title[32];           // first heading line (the company name)
  char subtitles[6][32];
  char heads[532];          // column-head lines of `width` characters, one after the other
  char command;             // 'o' open, 'w' heading, 'c' close
  std::int16_t subtitle_count;
  std::int16_t head_count;
  std::int16_t width;       // line width (80)
};

// What rpt_control keeps between calls, and the settings the heading shows.
struct ReportState {
  bool heading_written = false;
  int page = 0;
  char previous_command = 'c';
  int printer_flag = 0;          // 1 when the name was "prt..."
  bool stream_is_printer = false;
  std::int16_t status = 0;       // the failure of the last command: 122, 137, 523 or 0 (a
                                 // failure is also left in app_status)
  std::string version = "10.0";  // the program version, as fixed at start-up
  // The text of a message of the definition library, read left-aligned into `width`
  // characters; false when there is none. Set by the message layer.
  bool (*message_text)(int number, char* out, int width) = nullptr;
};

ReportControl& rpt_block();
ReportState& rpt_state();

// Runs the command letter of the control block; the result is the status it leaves (also in
// rpt_state().status): 0, 122 cannot open, 137 printer not ready, 523 cannot close.
std::int16_t rpt_control();

void rpt_open();
void rpt_page_header();
void rpt_end_section();
void rpt_close();

int rpt_put_repeat(char c, int count);
void rpt_put_text(const char* text, int width);
// The number as the field formatter writes it (fld_format_fixed), at most 32 characters wide.
void rpt_put_number(std::int32_t value, int decimals, int width);
void rpt_put_message(int number);
void rpt_put_newline();

// 1 when the first parallel printer reports ready, else 0.
int rpt_printer_ready();

// Blanks the subtitles and heads, as every log writer does before filling them.
void rpt_blank_headings(ReportControl& c);
