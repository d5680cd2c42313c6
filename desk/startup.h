// Start-up and shut-down of the desk: the fixed order in which it finds its definition library,
// opens the display, the graphics device, the help file and an environment, and the order in
// which it takes them down again.
#pragma once

#include <string>

#include "shell/browse_list.h"

// The whole program: start-up, the main loop, shut-down. Ends the process; never returns.
[[noreturn]] void desk_main();

// The steps, in the order desk_main runs them.
void app_alloc_work_areas();
void app_free_work_areas();
// The environment browse list, bound to the location work record and the environment file
// (made here when the start-up has not made it, as in tests).
RecordList& app_environment_list();
void app_fresh_start_defaults();
void app_route_list_setup();
int app_start_graphics_device();
void app_check_versions();
void app_open_environment_at_start();
void app_splash();
void app_splash_picture(const std::string& dos_path, const std::string& version,
                        const std::string& release, const std::string& year);
// Closes the environment, the order and route files and the definition library.
void app_close_files();
// Registers what the environment file and the program switch need of the desk.
void desk_install_hooks();

// The text banner shown when "KARVEN.PCX" is not there, with version, release and year.
std::string app_splash_banner(const std::string& version, const std::string& release,
                              const std::string& year);

// Fatal texts of start-up.
inline constexpr char kFatalNoLibrary[] = "\n\n(4015) KARVEN DEFINITION (KVDEF.LIB) LIBRARY NOT FOUND";
inline constexpr char kFatalVersion[] = "(4017) CONFLICTING KARVEN PROGRAM/LIBRARY VERSION/RELEASE";
inline constexpr char kFatalEnvironment[] = "(4014) ENVIRONMENT FILE COULD NOT BE OPENED";
inline constexpr char kFatalNoEnvironment[] = "\nNo Environment file was selected!";
inline constexpr char kNoDisplay[] = "\nERROR! could not initialize graphics screen";
inline constexpr int kExitNoDisplay = 1;
