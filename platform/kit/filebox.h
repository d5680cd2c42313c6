// The file box: a directory field, a file-name field and two list panes (directories and files
// of the directory, over the DOS layer) that fill those fields. A program puts its parts into
// its own form with filebox_add; file_box is the plain dialog with OK and Cancel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/form.h"

namespace kit {

inline constexpr int kFileBoxPaneRows = 9, kFileBoxPaneCols = 16;

struct FileBoxParts {
  int dir = -1, file = -1, dirs = -1, files = -1;  // field numbers
};

// Adds at (row, col) of the form: "  Dir" and " File" labels, the directory field (80
// characters, 29 shown) named "dir", the name field (12 characters, 29 shown) named "file",
// and below them the two panes named "filebox". dir_var holds 80 and file_var 12 characters.
// Choosing a directory in the left pane moves there; moving in the right pane puts the name into
// the name field, and Enter or a double click there ends the form with ok_code. The panes take
// the form's window and current colours; a directory typed that does not exist keeps the cursor
// in the directory field.
FileBoxParts filebox_add(Form& f, int row, int col, char* dir_var, char* file_var, std::string pattern,
                         int ok_code = 1);
// Lists the directory named in the directory field again.
void filebox_refresh(Form& f, const FileBoxParts& parts);
// Directory and name joined into one path (empty when the name is blank).
std::string filebox_path(const Form& f, const FileBoxParts& parts);

// Names in a directory (DOS path) that DOS would show: valid 8.3 names, upper-cased, sorted;
// directories (with ".." below the root) or files matching the pattern ("*.ENV", "*.*", "A?C").
std::vector<std::string> filebox_list(std::string_view dos_dir, bool directories, std::string_view pattern);

// The dialog: returns 1 with the chosen path, 0 after Cancel or Esc.
int file_box(std::string_view title, std::string_view pattern, std::string& path);

}  // namespace kit
