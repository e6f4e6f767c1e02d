
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-toolmsg/tests/parser/ctxt_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/ctxt_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/ctxt_test.cpp.o.d"
  "/work/wt-toolmsg/tests/parser/dtd_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/dtd_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/dtd_test.cpp.o.d"
  "/work/wt-toolmsg/tests/parser/entities_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/entities_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/entities_test.cpp.o.d"
  "/work/wt-toolmsg/tests/parser/entry_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/entry_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/entry_test.cpp.o.d"
  "/work/wt-toolmsg/tests/parser/extent_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/extent_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/extent_test.cpp.o.d"
  "/work/wt-toolmsg/tests/parser/grammar_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/grammar_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/grammar_test.cpp.o.d"
  "/work/wt-toolmsg/tests/parser/push_chunks_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/push_chunks_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/push_chunks_test.cpp.o.d"
  "/work/wt-toolmsg/tests/parser/push_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/push_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/push_test.cpp.o.d"
  "/work/wt-toolmsg/tests/parser/sax2_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/sax2_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/sax2_test.cpp.o.d"
  "/work/wt-toolmsg/tests/parser/scan_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/scan_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/scan_test.cpp.o.d"
  "/work/wt-toolmsg/tests/parser/stop_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/stop_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/stop_test.cpp.o.d"
  "/work/wt-toolmsg/tests/parser/validity_test.cpp" "tests/CMakeFiles/test_parser.dir/parser/validity_test.cpp.o" "gcc" "tests/CMakeFiles/test_parser.dir/parser/validity_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt-toolmsg/b/tests/CMakeFiles/ostrel_test_support.dir/DependInfo.cmake"
  "/work/wt-toolmsg/b/CMakeFiles/ostrel2_static.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
