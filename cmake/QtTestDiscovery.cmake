# Run by ctest (see tamvero_add_qt_test in Testing.cmake): one entry runs the
# whole program ${executable}, every function in one process, each with its
# own init() and cleanup(). The functions are listed (-functions) only to
# scale the entry's time limit; the listing is kept in ${listing} and remade
# when the program is newer.
function(tamvero_qt_entry functions)
  add_test("${target}" ${emulator} "${executable}")
  # Qt Test's watchdog ends the program when one function (with all its data
  # rows) runs past the label's limit, naming it in its output; the entry as
  # a whole gets that limit for each of its functions, so it never ends a
  # run first, and still catches a hang outside the functions.
  math(EXPR function_ms "${timeout} * 1000")
  math(EXPR entry_timeout "${timeout} * ${functions}")
  set_tests_properties("${target}" PROPERTIES
    LABELS "${label}" TIMEOUT "${entry_timeout}"
    ENVIRONMENT "${environment};QTEST_FUNCTION_TIMEOUT=${function_ms}")
endfunction()

if(NOT EXISTS "${executable}")
  add_test("${target}_NOT_BUILT" "${executable}")
  return()
endif()

if(NOT EXISTS "${listing}" OR "${executable}" IS_NEWER_THAN "${listing}")
  execute_process(
    COMMAND "${cmake}" -E env ${environment} ${emulator} "${executable}" -functions
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${output}")
  if(NOT result EQUAL 0 OR functions STREQUAL "")
    # The run shows what is wrong in its own output. Nothing is kept, so the
    # next run asks again.
    tamvero_qt_entry(1)
    return()
  endif()
  list(LENGTH functions count)
  file(WRITE "${listing}" "set(count [==[${count}]==])\n")
endif()

include("${listing}")
# initTestCase and cleanupTestCase, which -functions leaves out, count as one.
math(EXPR count "${count} + 1")
tamvero_qt_entry(${count})
