# Registers a GoogleTest program's tests with ctest, one ctest test per test suite: every
# process of a sanitized test program pays for loading and for the leak check at its exit
# (about a quarter of a second here), so a suite runs its tests in one process. The suites
# whose names start with one of SPLIT_PREFIXES (the long level proofs) get one ctest test per
# test instead, so that ctest spreads them over the cores. A fresh build has no record of
# how long each test takes, so the tests that take longest are given a cost that makes
# ctest start them first: the suites named in FIRST, then the level proofs, the larger
# (later) levels before the smaller ones.
#
# Run after each link of the program:
#   cmake -D TEST_EXECUTABLE=... -D TEST_WORKING_DIR=... -D CTEST_FILE=...
#         -D "SPLIT_PREFIXES=Levels/;..." -D "FIRST=Suite;..." -P discover_suites.cmake
# CTEST_FILE is included by ctest (the folder's TEST_INCLUDE_FILES).

cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the tests of ${TEST_EXECUTABLE} (${status}):\n${listing}${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(split_lines "")
set(suite_lines "")
set(suite "")
set(split OFF)
foreach(line IN LISTS lines)
  # "Suite.   # TypeParam = ..." / "  Test   # GetParam() = ...": the comments go.
  string(REGEX REPLACE " +#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    set(split OFF)
    foreach(prefix IN LISTS SPLIT_PREFIXES)
      string(FIND "${suite}" "${prefix}" at)
      if(at EQUAL 0)
        set(split ON)
      endif()
    endforeach()
    set(cost 0)
    if(suite IN_LIST FIRST)
      set(cost 1000)
    endif()
    if(NOT split)
      string(APPEND suite_lines
        "add_test([=[${suite}]=] \"${TEST_EXECUTABLE}\" [=[--gtest_filter=${suite}.*]=])\n"
        "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY \"${TEST_WORKING_DIR}\" "
        "COST ${cost})\n")
    endif()
  elseif(split AND line MATCHES "^  ([^ ]+)$")
    set(name "${suite}.${CMAKE_MATCH_1}")
    set(test_cost ${cost})
    if(name MATCHES "Nivo([0-9]+)$")
      math(EXPR test_cost "${cost} + ${CMAKE_MATCH_1}")
    endif()
    string(APPEND split_lines
      "add_test([=[${name}]=] \"${TEST_EXECUTABLE}\" [=[--gtest_filter=${name}]=])\n"
      "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY \"${TEST_WORKING_DIR}\" "
      "COST ${test_cost} SKIP_REGULAR_EXPRESSION [=[\\[  SKIPPED \\]]=])\n")
  endif()
endforeach()

file(WRITE "${CTEST_FILE}" "# Written by discover_suites.cmake from ${TEST_EXECUTABLE}\n${split_lines}${suite_lines}")
