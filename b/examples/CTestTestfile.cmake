# CMake generated Testfile for 
# Source directory: /work/wt-toolmsg/examples
# Build directory: /work/wt-toolmsg/b/examples
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[example_tree_walk]=] "/work/wt-toolmsg/b/examples/tree_walk" "/work/wt-toolmsg/samples/catalog.xml")
set_tests_properties([=[example_tree_walk]=] PROPERTIES  PASS_REGULAR_EXPRESSION "catalog
  book @id=b1 @lang=en
    title \"The Art of Markup\"" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;21;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_build_save]=] "/work/wt-toolmsg/b/examples/build_save" "/work/wt-toolmsg/b/examples/planets.xml" "ISO-8859-1")
set_tests_properties([=[example_build_save]=] PROPERTIES  PASS_REGULAR_EXPRESSION "wrote [0-9]+ bytes" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;24;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_xpath_query]=] "/work/wt-toolmsg/b/examples/xpath_query" "/work/wt-toolmsg/b/examples/planets.xml" "sum(//a:au)" "a" "urn:example:astronomy")
set_tests_properties([=[example_xpath_query]=] PROPERTIES  DEPENDS "example_build_save" PASS_REGULAR_EXPRESSION "^2.11
" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;27;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_xpath_nodes]=] "/work/wt-toolmsg/b/examples/xpath_query" "/work/wt-toolmsg/samples/catalog.xml" "//book[@lang='en']/price")
set_tests_properties([=[example_xpath_nodes]=] PROPERTIES  PASS_REGULAR_EXPRESSION "2 node\\(s\\)
price: 12.50
price: 21.00" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;30;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_sax_count]=] "/work/wt-toolmsg/b/examples/sax_count" "/work/wt-toolmsg/samples/catalog.xml")
set_tests_properties([=[example_sax_count]=] PROPERTIES  PASS_REGULAR_EXPRESSION "elements 10
attributes 6
" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;32;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_sax_count_broken]=] "/work/wt-toolmsg/b/examples/sax_count" "/work/wt-toolmsg/samples/broken.xml")
set_tests_properties([=[example_sax_count_broken]=] PROPERTIES  WILL_FAIL "TRUE" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;35;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_tree_walk_broken]=] "/work/wt-toolmsg/b/examples/tree_walk" "/work/wt-toolmsg/samples/broken.xml")
set_tests_properties([=[example_tree_walk_broken]=] PROPERTIES  PASS_REGULAR_EXPRESSION "broken.xml:4:[0-9]+: fatal: Opening and ending tag mismatch: item line 4 and itme
.*not parsed \\([0-9]+ problems?\\)" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;38;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_validate_dtd]=] "/work/wt-toolmsg/b/examples/validate_dtd" "/work/wt-toolmsg/samples/note.xml" "/work/wt-toolmsg/samples/invalid.xml")
set_tests_properties([=[example_validate_dtd]=] PROPERTIES  PASS_REGULAR_EXPRESSION "note.xml: valid
.*invalid.xml: invalid
" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;41;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_validate_dtd_given]=] "/work/wt-toolmsg/b/examples/validate_dtd" "--dtd" "/work/wt-toolmsg/samples/note.dtd" "/work/wt-toolmsg/samples/note.xml")
set_tests_properties([=[example_validate_dtd_given]=] PROPERTIES  PASS_REGULAR_EXPRESSION "note.xml: valid
" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;44;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_cpp_walk]=] "/work/wt-toolmsg/b/examples/cpp_walk" "/work/wt-toolmsg/samples/catalog.xml")
set_tests_properties([=[example_cpp_walk]=] PROPERTIES  PASS_REGULAR_EXPRESSION "catalog
  book @id=b1 @lang=en
    title \"The Art of Markup\"" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;46;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_cpp_walk_broken]=] "/work/wt-toolmsg/b/examples/cpp_walk" "/work/wt-toolmsg/samples/broken.xml")
set_tests_properties([=[example_cpp_walk_broken]=] PROPERTIES  WILL_FAIL "TRUE" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;49;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_cpp_xpath]=] "/work/wt-toolmsg/b/examples/cpp_xpath" "//book[price > \$min]/dc:title" "/work/wt-toolmsg/samples/catalog.xml")
set_tests_properties([=[example_cpp_xpath]=] PROPERTIES  PASS_REGULAR_EXPRESSION "catalog.xml: /catalog/book\\[[0-9]\\]/dc:title = " _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;51;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
add_test([=[example_cpp_xpath_value]=] "/work/wt-toolmsg/b/examples/cpp_xpath" "count(//book)" "/work/wt-toolmsg/samples/catalog.xml")
set_tests_properties([=[example_cpp_xpath_value]=] PROPERTIES  PASS_REGULAR_EXPRESSION "catalog.xml: [0-9]+
" _BACKTRACE_TRIPLES "/work/wt-toolmsg/examples/CMakeLists.txt;54;add_test;/work/wt-toolmsg/examples/CMakeLists.txt;0;")
