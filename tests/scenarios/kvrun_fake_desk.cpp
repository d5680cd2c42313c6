// A stand-in for kvdesk used by the launcher scenario: each run appends one line to the
// counter file and ends with the next exit code of FAKE_DESK_CODES (comma-separated), so a
// test can play a whole sequence of program switches without the real desk.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main() {
  const char* counter = std::getenv("FAKE_DESK_COUNTER");
  const char* codes = std::getenv("FAKE_DESK_CODES");
  if (counter == nullptr || codes == nullptr) return 2;

  int runs = 0;
  if (std::FILE* in = std::fopen(counter, "r")) {
    for (int c; (c = std::fgetc(in)) != EOF;) runs += c == '\n';
    std::fclose(in);
  }
  std::FILE* out = std::fopen(counter, "a");
  if (out == nullptr) return 2;
  std::fputs("run\n", out);
  std::fclose(out);

  std::vector<int> list;
  std::string s = codes;
  for (std::size_t pos = 0; pos <= s.size();) {
    std::size_t comma = s.find(',', pos);
    if (comma == std::string::npos) comma = s.size();
    list.push_back(std::atoi(s.substr(pos, comma - pos).c_str()));
    pos = comma + 1;
  }
  // Past the end of the list the stand-in keeps ending plainly, so a faulty launcher that
  // restarts too often cannot loop for ever.
  if (runs >= static_cast<int>(list.size())) return 99;
  return list[static_cast<std::size_t>(runs)];
}
