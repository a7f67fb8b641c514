# Read by ctest after the kernel tests are discovered (a TEST_INCLUDE_FILES
# script of tests/): labels them kernels besides unit, which
# gtest_discover_tests cannot give as two labels.
if(symprop_kernel_tests_TESTS)
  set_tests_properties(${symprop_kernel_tests_TESTS} PROPERTIES LABELS "unit;kernels")
endif()
