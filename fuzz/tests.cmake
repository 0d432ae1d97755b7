# The short fuzz run as a test of the main build: run.sh builds the fuzzers with clang in
# a folder of this build and gives each target 20 s.
find_program(VL_CLANGXX clang++)
if(VL_CLANGXX)
    add_test(NAME fuzz_short COMMAND ${CMAKE_CURRENT_LIST_DIR}/run.sh 20 ${CMAKE_BINARY_DIR}/fuzz)
    set_tests_properties(fuzz_short PROPERTIES LABELS fuzz TIMEOUT 600)
else()
    message(STATUS "clang++ not found: the fuzz runs are left out")
endif()
