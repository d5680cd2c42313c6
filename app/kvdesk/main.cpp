// kvdesk: the interactive planning desk. Its start-up, main loop and shut-down live in the
// shell library; the command line is not read.
#include "shell/startup.h"

int main() { desk_main(); }
