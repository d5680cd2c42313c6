// kvdesk: the interactive planning desk. Its start-up, main loop and shut-down live in the
// desk library; the command line is not read.
#include "desk/startup.h"

int main() { desk_main(); }
