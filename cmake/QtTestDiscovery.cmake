# Run by ctest (see tamvero_add_qt_test in Testing.cmake): lists the Qt Test
# functions of ${executable} and adds one test for each. The listing is kept
# in ${listing} and remade when the program is newer.
function(tamvero_qt_entry name)
  add_test("${name}" ${emulator} "${executable}" ${ARGN})
  # The time limit of the label (Testing.cmake): a function that waits for
  # ever fails instead of holding the run.
  set_tests_properties("${name}" PROPERTIES
    LABELS "${label}" ENVIRONMENT "${environment}" TIMEOUT "${timeout}")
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
    # Run the whole program as one entry: its own output says what is wrong.
    # Nothing is kept, so the next run asks again.
    tamvero_qt_entry("${target}")
    return()
  endif()
  list(TRANSFORM functions REPLACE "\\(\\)$" "")
  file(WRITE "${listing}" "set(functions [==[${functions}]==])\n")
endif()

include("${listing}")
foreach(function IN LISTS functions)
  tamvero_qt_entry("${target}.${function}" "${function}")
endforeach()
