
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-toolmsg/b/tests/headers/buffer_c.c" "tests/CMakeFiles/header_check.dir/headers/buffer_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/buffer_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/dict_c.c" "tests/CMakeFiles/header_check.dir/headers/dict_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/dict_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/encoding_c.c" "tests/CMakeFiles/header_check.dir/headers/encoding_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/encoding_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/entities_c.c" "tests/CMakeFiles/header_check.dir/headers/entities_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/entities_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/error_c.c" "tests/CMakeFiles/header_check.dir/headers/error_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/error_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/hash_c.c" "tests/CMakeFiles/header_check.dir/headers/hash_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/hash_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/http_c.c" "tests/CMakeFiles/header_check.dir/headers/http_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/http_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/io_c.c" "tests/CMakeFiles/header_check.dir/headers/io_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/io_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/list_c.c" "tests/CMakeFiles/header_check.dir/headers/list_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/list_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/ostrel_c.c" "tests/CMakeFiles/header_check.dir/headers/ostrel_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/ostrel_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/parser_c.c" "tests/CMakeFiles/header_check.dir/headers/parser_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/parser_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/pattern_c.c" "tests/CMakeFiles/header_check.dir/headers/pattern_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/pattern_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/regexp_c.c" "tests/CMakeFiles/header_check.dir/headers/regexp_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/regexp_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/runtime_c.c" "tests/CMakeFiles/header_check.dir/headers/runtime_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/runtime_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/save_c.c" "tests/CMakeFiles/header_check.dir/headers/save_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/save_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/sax2_c.c" "tests/CMakeFiles/header_check.dir/headers/sax2_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/sax2_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/strings_c.c" "tests/CMakeFiles/header_check.dir/headers/strings_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/strings_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/tree_c.c" "tests/CMakeFiles/header_check.dir/headers/tree_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/tree_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/types_c.c" "tests/CMakeFiles/header_check.dir/headers/types_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/types_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/unicode_c.c" "tests/CMakeFiles/header_check.dir/headers/unicode_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/unicode_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/uri_c.c" "tests/CMakeFiles/header_check.dir/headers/uri_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/uri_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/valid_c.c" "tests/CMakeFiles/header_check.dir/headers/valid_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/valid_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/version_c.c" "tests/CMakeFiles/header_check.dir/headers/version_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/version_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/xpath_c.c" "tests/CMakeFiles/header_check.dir/headers/xpath_c.c.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/xpath_c.c.o.d"
  "/work/wt-toolmsg/b/tests/headers/buffer_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/buffer_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/buffer_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/dict_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/dict_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/dict_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/encoding_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/encoding_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/encoding_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/entities_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/entities_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/entities_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/error_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/error_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/error_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/hash_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/hash_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/hash_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/http_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/http_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/http_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/io_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/io_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/io_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/list_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/list_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/list_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/ostrel_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/ostrel_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/ostrel_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/parser_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/parser_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/parser_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/pattern_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/pattern_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/pattern_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/regexp_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/regexp_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/regexp_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/runtime_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/runtime_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/runtime_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/save_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/save_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/save_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/sax2_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/sax2_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/sax2_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/strings_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/strings_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/strings_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/tree_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/tree_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/tree_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/types_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/types_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/types_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/unicode_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/unicode_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/unicode_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/uri_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/uri_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/uri_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/valid_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/valid_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/valid_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/version_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/version_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/version_cxx.cpp.o.d"
  "/work/wt-toolmsg/b/tests/headers/xpath_cxx.cpp" "tests/CMakeFiles/header_check.dir/headers/xpath_cxx.cpp.o" "gcc" "tests/CMakeFiles/header_check.dir/headers/xpath_cxx.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
