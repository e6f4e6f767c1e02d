
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-toolmsg/tests/text/buffer_test.cpp" "tests/CMakeFiles/test_text.dir/text/buffer_test.cpp.o" "gcc" "tests/CMakeFiles/test_text.dir/text/buffer_test.cpp.o.d"
  "/work/wt-toolmsg/tests/text/dict_test.cpp" "tests/CMakeFiles/test_text.dir/text/dict_test.cpp.o" "gcc" "tests/CMakeFiles/test_text.dir/text/dict_test.cpp.o.d"
  "/work/wt-toolmsg/tests/text/hash_test.cpp" "tests/CMakeFiles/test_text.dir/text/hash_test.cpp.o" "gcc" "tests/CMakeFiles/test_text.dir/text/hash_test.cpp.o.d"
  "/work/wt-toolmsg/tests/text/list_test.cpp" "tests/CMakeFiles/test_text.dir/text/list_test.cpp.o" "gcc" "tests/CMakeFiles/test_text.dir/text/list_test.cpp.o.d"
  "/work/wt-toolmsg/tests/text/strings_test.cpp" "tests/CMakeFiles/test_text.dir/text/strings_test.cpp.o" "gcc" "tests/CMakeFiles/test_text.dir/text/strings_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt-toolmsg/b/tests/CMakeFiles/ostrel_test_support.dir/DependInfo.cmake"
  "/work/wt-toolmsg/b/CMakeFiles/ostrel2_static.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
