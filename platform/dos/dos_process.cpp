#include "platform/dos/dos_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos_printer.h"
#include "platform/dos/dos_state.h"

namespace dos {

namespace {
void own_break_handler(int) { signal_break(); }
}  // namespace

void install_break_handler(void (*handler)(int)) {
  (void)dos_state();  // built here, never first inside the handler
  struct sigaction sa {};
  sa.sa_handler = handler ? handler : own_break_handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // a break must not make file reads fail half-way
  ::sigaction(SIGINT, &sa, nullptr);
}

void signal_break() { dos_state().break_flag = 1; }
bool break_flag() { return dos_state().break_flag != 0; }
void clear_break() { dos_state().break_flag = 0; }

void dos_exit(int code) {
  printer_close_all();
  std::fflush(nullptr);
  std::exit(exit_status(code));
}

}  // namespace dos
