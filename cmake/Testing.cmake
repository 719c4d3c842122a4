# How a test joins the run. Every test carries one label, so a group runs on
# its own (ctest --preset default -L window):
#   unit        GoogleTest programs of the GUI-free layers and the converter
#               (tests/platform, messages, phonefiles, halftone,
#               picturefiles, drawing, imageio, convert), and of the Windows
#               resources (tests/windows)
#   suite       tests over the public BMP suite in tests/data/bmpsuite
#               (TAMVERO_BMPSUITE); a missing suite fails them, as it should
#   window      Qt Test programs of tests/app and tests/app/about, headless
#   fuzz-seeds  the fuzz targets, each run once over its seeds
#
# To add a test program, build the executable as usual, then register it:
#   GoogleTest:  tamvero_add_gtest(my_tests unit)
#   Qt Test:     tamvero_add_qt_test(MyTest window)
#   other:       add_test(NAME my_test ...) and tamvero_test_properties(my_test unit)
# Each GoogleTest case becomes its own ctest entry, found when ctest runs; a
# Qt Test program is one entry, all its functions in one process (see
# tamvero_add_qt_test). New cases and functions need no CMake change.

include(GoogleTest)

# The environment of every test: Qt headless. One variable only, since
# gtest_discover_tests cannot pass a list through; the sanitizers' options
# come from the test presets (CMakePresets.json).
# Under wine (cross-built for Windows), Qt sees the variable only as WINEQT_*.
# Qt Test programs print their log through the debugger's channel when they
# have no console, as under wine: QT_FORCE_STDERR_LOGGING keeps it in the
# test's output.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(TAMVERO_TEST_ENVIRONMENT WINEQT_QPA_PLATFORM=offscreen)
  set(TAMVERO_QT_TEST_ENVIRONMENT ${TAMVERO_TEST_ENVIRONMENT} WINEQT_FORCE_STDERR_LOGGING=1)
else()
  set(TAMVERO_TEST_ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  set(TAMVERO_QT_TEST_ENVIRONMENT ${TAMVERO_TEST_ENVIRONMENT})
endif()

# Every test has a time limit, so that one that loops or waits for ever fails
# instead of holding the run (ctest's own default is 10,000,000 s). The limit
# is that of one GoogleTest case or one Qt Test function (with its data rows;
# a Qt Test entry gets it once per function, see QtTestDiscovery.cmake). The
# slowest on 2 cores (taskset, ctest -j2, 2026-12-25): unit 0.32 s, suite
# 0.03 s, window 5.1 s (ToolsTest.shapes, on a loaded machine; 1.3 s for
# ImportPictureTest.sameBytesAsTheConverter on a quieter one, later).
# The limits are a few times that with room for a loaded machine, times 4
# under the sanitizers and times 12 under wine, whose first start of a run
# (booting its server and prefix) took over 60 s once on a busy machine.
set(TAMVERO_TEST_TIMEOUT_unit 10)
set(TAMVERO_TEST_TIMEOUT_suite 10)
set(TAMVERO_TEST_TIMEOUT_window 30)
set(TAMVERO_TEST_TIMEOUT_fuzz-seeds 60)
set(TAMVERO_TEST_TIMEOUT_FACTOR 1)
if(TAMVERO_SANITIZE)
  set(TAMVERO_TEST_TIMEOUT_FACTOR 4)
endif()
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(TAMVERO_TEST_TIMEOUT_FACTOR 12)
endif()

# The time limit of a test of `label`, in seconds.
function(tamvero_test_timeout label out)
  if(NOT DEFINED TAMVERO_TEST_TIMEOUT_${label})
    message(FATAL_ERROR "no time limit for the test label ${label}")
  endif()
  math(EXPR seconds "${TAMVERO_TEST_TIMEOUT_${label}} * ${TAMVERO_TEST_TIMEOUT_FACTOR}")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# A test added with add_test() directly: give it its label, environment and
# time limit.
function(tamvero_test_properties test label)
  tamvero_test_timeout(${label} timeout)
  set_tests_properties(${test} PROPERTIES LABELS ${label} ENVIRONMENT "${TAMVERO_TEST_ENVIRONMENT}"
    TIMEOUT ${timeout})
endfunction()

# Listing a program's cases may take a wine process's cold start on a busy
# machine, well past the default 5 s.
function(tamvero_add_gtest target label)
  tamvero_test_timeout(${label} timeout)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} ENVIRONMENT "${TAMVERO_TEST_ENVIRONMENT}" TIMEOUT ${timeout})
endfunction()

# One ctest entry per Qt Test program, named TARGET, that runs all its
# functions in one process: starting Qt, its fonts and a window costs more
# than most functions. Each function still starts from a fresh window (the
# programs' init() and cleanup()), and a failure names its function and data
# row in the output (ctest --output-on-failure). To run one function:
# TARGET FUNCTION[:ROW], as Qt Test takes it. The program is asked for its
# functions (-functions) when ctest runs, after each build, for the entry's
# time limit.
function(tamvero_add_qt_test target label)
  tamvero_test_timeout(${label} timeout)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(target [==[${target}]==])
set(executable [==[$<TARGET_FILE:${target}>]==])
set(emulator [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])
set(label [==[${label}]==])
set(timeout [==[${timeout}]==])
set(environment [==[${TAMVERO_QT_TEST_ENVIRONMENT}]==])
set(listing [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_function_count.cmake]==])
set(cmake [==[${CMAKE_COMMAND}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/QtTestDiscovery.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
