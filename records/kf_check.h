// A full check of a keyed file on disk: page 0, both header copies, the whole tree (key order
// and upper bounds, leaf and chain forms) and the free-page stack. Reads the file itself, so it
// can judge files the engine would refuse. Used by "kvtool kf check" and the crash tests.
#pragma once

#include <string>
#include <vector>

struct KfCheckResult {
  std::vector<std::string> errors;    // rules of the format that are broken
  std::vector<std::string> warnings;  // harmless oddities: bytes past the end, held frees
  int page_size = 0;
  int growth = 0;
  int page_count = 0;
  int slot = 0;             // current header slot, 0 when none is usable
  int generation = 0;       // of the current copy
  int other_generation = 0; // of the other copy, 0 when it is not valid
  long records = 0;
  long leaves = 0;
  long index_pages = 0;
  long chain_pages = 0;
  long free_pages = 0;           // on the stack or named by nothing, which the engine reclaims
  long unlisted_free_pages = 0;  // of those, the ones the stack does not name
  std::vector<bool> in_use;  // by page number: reached from the current header
  bool ok() const { return errors.empty(); }
};

KfCheckResult kf_check_file(const std::string& host_path);
