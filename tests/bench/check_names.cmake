# Lists the registered benchmarks (which fails if one is registered with
# settings that contradict each other) and checks that every benchmark the
# table reads is among them.  Run as cmake -DBENCH=... -DTABLE=... -DLIST=... -P.
execute_process(COMMAND ${BENCH} --benchmark_list_tests OUTPUT_FILE ${LIST} RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "ov_bench --benchmark_list_tests failed: ${listed}")
endif()
execute_process(COMMAND ${TABLE} --check-names ${LIST} RESULT_VARIABLE checked)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the table reads benchmarks that ov_bench does not register")
endif()
