
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-toolmsg/tests/xpath/compile_test.cpp" "tests/CMakeFiles/test_xpath.dir/xpath/compile_test.cpp.o" "gcc" "tests/CMakeFiles/test_xpath.dir/xpath/compile_test.cpp.o.d"
  "/work/wt-toolmsg/tests/xpath/context_test.cpp" "tests/CMakeFiles/test_xpath.dir/xpath/context_test.cpp.o" "gcc" "tests/CMakeFiles/test_xpath.dir/xpath/context_test.cpp.o.d"
  "/work/wt-toolmsg/tests/xpath/eval_test.cpp" "tests/CMakeFiles/test_xpath.dir/xpath/eval_test.cpp.o" "gcc" "tests/CMakeFiles/test_xpath.dir/xpath/eval_test.cpp.o.d"
  "/work/wt-toolmsg/tests/xpath/functions_test.cpp" "tests/CMakeFiles/test_xpath.dir/xpath/functions_test.cpp.o" "gcc" "tests/CMakeFiles/test_xpath.dir/xpath/functions_test.cpp.o.d"
  "/work/wt-toolmsg/tests/xpath/nodeset_test.cpp" "tests/CMakeFiles/test_xpath.dir/xpath/nodeset_test.cpp.o" "gcc" "tests/CMakeFiles/test_xpath.dir/xpath/nodeset_test.cpp.o.d"
  "/work/wt-toolmsg/tests/xpath/pattern_test.cpp" "tests/CMakeFiles/test_xpath.dir/xpath/pattern_test.cpp.o" "gcc" "tests/CMakeFiles/test_xpath.dir/xpath/pattern_test.cpp.o.d"
  "/work/wt-toolmsg/tests/xpath/plan_test.cpp" "tests/CMakeFiles/test_xpath.dir/xpath/plan_test.cpp.o" "gcc" "tests/CMakeFiles/test_xpath.dir/xpath/plan_test.cpp.o.d"
  "/work/wt-toolmsg/tests/xpath/values_test.cpp" "tests/CMakeFiles/test_xpath.dir/xpath/values_test.cpp.o" "gcc" "tests/CMakeFiles/test_xpath.dir/xpath/values_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt-toolmsg/b/tests/CMakeFiles/ostrel_test_support.dir/DependInfo.cmake"
  "/work/wt-toolmsg/b/CMakeFiles/ostrel2_static.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
