// Builds the help file KARVEN.HLP from its text source (see karven_help.txt): every screen gets
// an index line for its help number (the form as a whole) and is written as ".N", title, text.
//   hlp_build <source> <output>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLineMax = 66;   // the help window is 70 columns with its border
constexpr std::size_t kTextMax = 5000;  // the text limit the desk reads a screen with

struct Screen {
  std::string title;
  std::vector<std::string> lines;
};

int fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: hlp_build <source> <output>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) return fail(argv[1], "cannot read");

  std::map<int, Screen> screens;
  Screen* current = nullptr;
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    const std::string where = std::string(argv[1]) + ":" + std::to_string(line_no);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    if (!line.empty() && line[0] == '@') {
      std::size_t pos = 1;
      int number = 0;
      while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && number < 100000) {
        number = number * 10 + (line[pos++] - '0');
      }
      if (number <= 0 || pos >= line.size() || line[pos] != ' ') {
        return fail(where, "expected \"@number title\"");
      }
      if (screens.count(number)) return fail(where, "help number given twice");
      current = &screens[number];
      current->title = line.substr(pos + 1);
      continue;
    }
    if (current == nullptr) {
      if (line.empty()) continue;
      return fail(where, "text before the first screen");
    }
    if (line.size() > kLineMax) return fail(where, "line longer than 66 characters");
    // A text line must not read as a screen start, a comment or an end mark.
    if (!line.empty() && (line[0] == '.' || line[0] == '%')) line.insert(0, " ");
    current->lines.push_back(line);
  }

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (!out) return fail(argv[2], "cannot write");
  out << "KARVEN.HLP: the help screens of the planning desk. Built from karven_help.txt.\n";
  out << "%%\n! help number, field number (0 for the whole form) : screen number\n";
  for (const auto& [number, screen] : screens) out << number << ",0:" << number << "\n";
  out << "%%\n";
  for (auto& [number, screen] : screens) {
    while (!screen.lines.empty() && screen.lines.back().empty()) screen.lines.pop_back();
    std::size_t size = 0;
    for (const std::string& l : screen.lines) size += l.size() + 1;
    if (size >= kTextMax) return fail(argv[1], "screen " + std::to_string(number) + " is too long");
    out << "." << number << "\n" << screen.title << "\n";
    for (const std::string& l : screen.lines) out << l << "\n";
  }
  out.close();
  if (!out) return fail(argv[2], "write failed");
  return 0;
}
