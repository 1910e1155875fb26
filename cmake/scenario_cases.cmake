# ov_scenario_cases(PREFIX SCRIPT CASES... [ARGS arg...]): one test per case
# of a file manager's headless scenario, named PREFIX.CASE ("basics" keeps
# the older name PREFIX.EndToEnd), each a session of the file manager of
# its own.  Each has its own X server, session bus and home (and, where the
# module must be installed, mount namespace): it runs beside any other
# test, and waits on outcomes with deadlines far above their times.
function(ov_scenario_cases prefix script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ARGS")
  foreach(case IN LISTS arg_UNPARSED_ARGUMENTS)
    set(name ${prefix}.${case})
    if(case STREQUAL basics)
      set(name ${prefix}.EndToEnd)
    endif()
    add_test(NAME ${name}
             COMMAND ${script} ${arg_ARGS} --case ${case}
                     --build ${PROJECT_BINARY_DIR} --out ${CMAKE_CURRENT_BINARY_DIR}/run-${prefix}-${case})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
