/*
 * Drives one text report at a time from a control block and a state record that all callers share.
 * rpt_control runs the block's command letter: 'o' opens a file or the printer, 'w' writes the
 * heading and 'c' writes the end lines and closes. Body text goes out between 'w' and 'c' through
 * the rpt_put_ functions, which send it to the block's stream and drop it while that stream is
 * null. A failed open, printer check or close leaves its number in both the state's status and
 * app_status.
 */
#include "shell/report/report_output.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_printer.h"
#include "process/app_process.h"
#include "process/fixed_point.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/rec_util.h"

namespace {

bool begins(const char* name, const char* prefix) {
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// "prn" itself is the DOS printer device; any other name is a file.
bool names_printer_device(const char* name) {
  std::string n;
  for (const char* p = name; *p != '\0'; ++p) n.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
  return n == "PRN" || n == "PRN:" || n == "LPT1" || n == "LPT1:";
}

void put(char c) {
  if (std::FILE* f = rpt_block().stream) std::fputc(c, f);
}

void put_string(const char* s) {
  if (std::FILE* f = rpt_block().stream) std::fputs(s, f);
}

int width_of_block() { return rpt_block().width; }

// Today's date in the heading's order and the time as hours and minutes. The order is the open
// environment's, read from its header when the heading is written, so a change made in the
// Environment Parameters shows in the next report.
void put_date_time() {
  dos::DosDate d = dos::get_date();
  dos::DosTime t = dos::get_time();
  // Edition letter 'U' puts the day first whatever the header says. For 5 March 2024 the day-first
  // form is 05/03/24, the other 03/05/24.
  bool day_first = edition_settings().letter == 'U' || env_state().header.date_format == 'D';
  int first = day_first ? d.day : d.month;
  int second = day_first ? d.month : d.day;
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", first % 100, second % 100,
                d.year % 100, t.hour % 100, t.minute % 100);
  put_string(text);
}

void put_newline() { put('\n'); }

}  // namespace

ReportControl& rpt_block() {
  static ReportControl block{};
  return block;
}

ReportState& rpt_state() {
  static ReportState state;
  return state;
}

// A zero or negative count writes nothing, which the heading relies on when a narrow width makes
// its gaps negative.
int rpt_put_repeat(char c, int count) {
  for (int i = 0; i < count; ++i) put(c);
  return count;
}

// Reads exactly `width` bytes and does not stop at a NUL, so the caller's buffer must be at least
// that long. NUL and 0xFF bytes come out as blanks, which keeps the columns aligned.
void rpt_put_text(const char* text, int width) {
  for (int i = 0; i < width; ++i) {
    char c = text[i];
    put(c == '\0' || static_cast<unsigned char>(c) == 0xFF ? ' ' : c);
  }
}

void rpt_put_number(std::int32_t value, int decimals, int width) {
  char buf[32];
  // The width must not exceed buf. No ending NUL is needed, since rpt_put_text goes by the width.
  if (width > 32) width = 32;
  if (width <= 0) return;
  // Any count of decimals beyond the width prints the same as the width itself.
  if (decimals > width) decimals = width;
  fld_format_fixed(value, static_cast<std::int16_t>(decimals), buf, static_cast<std::int16_t>(width));
  rpt_put_text(buf, width);
}

// Puts nothing when no message source is set or it has no such text. Output ends at a byte of
// value 21 or after 50 characters, and no newline is added.
void rpt_put_message(int number) {
  char text[51];
  std::memset(text, ' ', sizeof text);
  const ReportState& st = rpt_state();
  if (st.message_text == nullptr || !st.message_text(number, text, 50)) return;
  rec_normalize_id(text, 50);
  for (int i = 0; i < 50 && text[i] != 21; ++i) put(text[i]);
}

void rpt_put_newline() { put_newline(); }

int rpt_printer_ready() {
  std::uint8_t s = dos::printer_status();
  // One error bit is enough to refuse the printer, even if the not-busy and selected bits are both
  // set.
  if (s & (dos::kPrinterTimeOut | dos::kPrinterIoError | dos::kPrinterOutOfPaper)) return 0;
  return (s & dos::kPrinterNotBusy) && (s & dos::kPrinterSelected) ? 1 : 0;
}

void rpt_open() {
  ReportControl& c = rpt_block();
  ReportState& st = rpt_state();
  c.output_name[sizeof c.output_name - 1] = '\0';
  st.page = 0;
  st.stream_is_printer = names_printer_device(c.output_name);
  if (st.stream_is_printer) {
    c.stream = dos::printer_open();
  } else {
    auto host = dos::host_path(c.output_name, dos::Resolve::Create);
    c.stream = host ? std::fopen(host->c_str(), "w") : nullptr;
  }
  if (c.stream == nullptr) app_status() = st.status = 122;
}

void rpt_page_header() {
  ReportControl& c = rpt_block();
  ReportState& st = rpt_state();
  const int w = c.width;
  // Column where the title and subtitles start. At width 80 it is 30: 14 columns of version or
  // date, 16 blanks, then 32 of title, 10 blanks and 8 of page number make up the 80.
  const int h = w / 2 - 10;
  ++st.page;

  char version[5] = {};
  std::strncpy(version, st.version.c_str(), 4);
  if (edition_settings().letter == 'U') {
    put_string("VELCOMP ");
    // This name is one character longer than the other, so the version gives up its fourth
    // character and the title keeps its column.
    version[3] = '\0';
  } else {
    put_string("Q-V&K v");
  }
  put_string(version);
  rpt_put_repeat(' ', 3);
  rpt_put_repeat(' ', h - 14);
  rpt_put_text(c.title, 32);
  rpt_put_repeat(' ', w - h - 40);
  char page[16];
  std::snprintf(page, sizeof page, "PAGE %3d\n", st.page);
  put_string(page);

  put_date_time();
  rpt_put_repeat(' ', h - 14);
  rpt_put_text(c.subtitles[0], 32);
  put_newline();
  int subtitles = c.subtitle_count > 6 ? 6 : c.subtitle_count;
  for (int i = 1; i < subtitles; ++i) {
    rpt_put_repeat(' ', h);
    rpt_put_text(c.subtitles[i], 32);
    put_newline();
  }
  put_newline();
  // Only whole head lines that the buffer holds are written.
  int lines = w > 0 ? static_cast<int>(sizeof c.heads) / w : 0;
  // The 532 bytes of heads hold six whole lines at width 80, so a head_count of 8 is cut to 6.
  if (c.head_count < lines) lines = c.head_count;
  for (int i = 0; i < lines; ++i) {
    rpt_put_text(c.heads + i * w, w);
    put_newline();
  }
  rpt_put_repeat('=', w);
  put_newline();
}

void rpt_end_section() {
  put_newline();
  rpt_put_repeat('-', width_of_block());
  put_string("\n*** END OF REPORT ***\n");
}

void rpt_close() {
  ReportControl& c = rpt_block();
  ReportState& st = rpt_state();
  if (c.stream == nullptr) return;
  if (begins(c.output_name, "prn")) {
    // Ejects the page only if a heading was printed, so heading_written must still be set when
    // this runs.
    if (st.heading_written) put('\f');
  } else {
    put_newline();
  }
  int rc = st.stream_is_printer ? dos::printer_close(c.stream) : std::fclose(c.stream);
  // A null stream makes a second close return early instead of closing the same stream twice.
  c.stream = nullptr;
  if (rc != 0) app_status() = st.status = 523;
}

std::int16_t rpt_control() {
  ReportControl& c = rpt_block();
  ReportState& st = rpt_state();
  st.printer_flag = 0;
  // Each command starts from a clean status, so the result speaks for this command alone;
  // app_status is not reset here.
  st.status = 0;
  switch (c.command) {
    case 'o':
      st.heading_written = false;
      c.output_name[sizeof c.output_name - 1] = '\0';
      if (begins(c.output_name, "prt")) {
        st.printer_flag = 1;
        std::strcpy(c.output_name, "prn");
      }
      rpt_open();
      // A name given as "prt..." has become "prn" by now, but its printer_flag of 1 skips the
      // readiness test.
      if (st.status == 0 && st.printer_flag == 0 && begins(c.output_name, "prn") &&
          !rpt_printer_ready()) {
        app_status() = st.status = 137;
        // The caller stops here; the stream it will not use is not left open.
        if (st.stream_is_printer) dos::printer_close(c.stream); else std::fclose(c.stream);
        c.stream = nullptr;
      }
      break;
    case 'w':
      // The heading is written once per open; a further 'w', or one after a failed open, does
      // nothing and returns 0.
      if (!st.heading_written && c.stream != nullptr) {
        rpt_page_header();
        st.heading_written = true;
      }
      break;
    case 'c':
      // The end lines need the stream, so they come before rpt_close. The flag is cleared last
      // because rpt_close reads it.
      if (st.heading_written) rpt_end_section();
      rpt_close();
      st.heading_written = false;
      break;
    default:
      break;
  }
  st.previous_command = c.command;
  return st.status;
}

// Leaves the title, counts and width as they are. The blanked fields carry no NUL, as rpt_put_text
// prints them by width.
void rpt_blank_headings(ReportControl& c) {
  std::memset(c.subtitles, ' ', sizeof c.subtitles);
  std::memset(c.heads, ' ', sizeof c.heads);
}
