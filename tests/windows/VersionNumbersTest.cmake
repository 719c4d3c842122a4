# cmake -P: the version resource's numbers for version texts, worked out by
# hand from the rule README states (MINOR in hundredths), and the texts the
# rule refuses. Run by ctest (tests/windows/CMakeLists.txt).
include(${CMAKE_CURRENT_LIST_DIR}/../../packaging/windows/Resources.cmake)

if(DEFINED REFUSED)
  tamvero_windows_version_numbers("${REFUSED}" quad)
  message("accepted ${REFUSED} as ${quad}")
  return()
endif()

set(failures 0)
foreach(case
    "1.01=1.1.0.0" "1.1=1.10.0.0" "1.10=1.10.0.0" "1.09=1.9.0.0" "1.2=1.20.0.0"
    "1.99=1.99.0.0" "2.0=2.0.0.0" "0.5=0.50.0.0" "1.01.3=1.1.3.0" "1.01.3.7=1.1.3.7"
    "65535.99.65535.65535=65535.99.65535.65535")
  string(REPLACE "=" ";" pair "${case}")
  list(GET pair 0 text)
  list(GET pair 1 expected)
  tamvero_windows_version_numbers("${text}" quad)
  if(NOT quad STREQUAL expected)
    message(SEND_ERROR "${text}: ${quad}, not ${expected}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# Three MINOR digits would not sort with two; no MINOR, letters, a part past
# 16 bits.
foreach(text "1.001" "1" "1.x" "1.01-rc1" "65536.0" "1.01.70000" "")
  execute_process(COMMAND ${CMAKE_COMMAND} -DREFUSED=${text} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(result EQUAL 0)
    message(SEND_ERROR "\"${text}\" accepted: ${errors}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} version texts wrong")
endif()
