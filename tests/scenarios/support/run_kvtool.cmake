# For scenario scripts run with cmake -P: runs ${KVTOOL} in ${WORK} and hands back its exit
# status and everything it printed, standard output and error together.
function(run_kvtool out_rc out_text)
  execute_process(COMMAND ${KVTOOL} ${ARGN} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()
