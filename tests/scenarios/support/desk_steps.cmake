# The steps of the desk scenarios: a run of the headless desk on a script, and checks of its
# exit code and of the screens it saved. WORK, SCRIPTS, DESK and CASE are the scenario's.
# Runs the desk in the working directory with a script; sets rc, out, err.
function(run_desk script drive_d)
  configure_file(${SCRIPTS}/${script} ${WORK}/${script} @ONLY)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env KVDESK_DISPLAY=headless KVDESK_SCRIPT=${WORK}/${script}
      KVDESK_DRIVE_D=${drive_d} KVDESK_PATH=D:\\ ${DESK}
    WORKING_DIRECTORY ${WORK}/c
    RESULT_VARIABLE r OUTPUT_VARIABLE o ERROR_VARIABLE e TIMEOUT 60)
  set(rc "${r}" PARENT_SCOPE)
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
endfunction()

function(expect_rc want)
  if(NOT rc STREQUAL "${want}")
    message(FATAL_ERROR "${CASE}: the desk ended with ${rc}, expected ${want}\n${out}\n${err}")
  endif()
endfunction()

# The screen dump `name` holds every text of the list.
function(expect_screen name)
  set(path ${WORK}/out/${name}.txt)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${CASE}: no screen ${name} was written\n${err}")
  endif()
  file(READ ${path} screen)
  foreach(text IN LISTS ARGN)
    string(FIND "${screen}" "${text}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${CASE}: screen ${name} lacks \"${text}\":\n${screen}")
    endif()
  endforeach()
endfunction()

function(expect_not_screen name)
  file(READ ${WORK}/out/${name}.txt screen)
  foreach(text IN LISTS ARGN)
    string(FIND "${screen}" "${text}" at)
    if(NOT at LESS 0)
      message(FATAL_ERROR "${CASE}: screen ${name} shows \"${text}\":\n${screen}")
    endif()
  endforeach()
endfunction()

