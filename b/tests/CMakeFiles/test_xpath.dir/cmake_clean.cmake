file(REMOVE_RECURSE
  "CMakeFiles/test_xpath.dir/xpath/compile_test.cpp.o"
  "CMakeFiles/test_xpath.dir/xpath/compile_test.cpp.o.d"
  "CMakeFiles/test_xpath.dir/xpath/context_test.cpp.o"
  "CMakeFiles/test_xpath.dir/xpath/context_test.cpp.o.d"
  "CMakeFiles/test_xpath.dir/xpath/eval_test.cpp.o"
  "CMakeFiles/test_xpath.dir/xpath/eval_test.cpp.o.d"
  "CMakeFiles/test_xpath.dir/xpath/functions_test.cpp.o"
  "CMakeFiles/test_xpath.dir/xpath/functions_test.cpp.o.d"
  "CMakeFiles/test_xpath.dir/xpath/nodeset_test.cpp.o"
  "CMakeFiles/test_xpath.dir/xpath/nodeset_test.cpp.o.d"
  "CMakeFiles/test_xpath.dir/xpath/pattern_test.cpp.o"
  "CMakeFiles/test_xpath.dir/xpath/pattern_test.cpp.o.d"
  "CMakeFiles/test_xpath.dir/xpath/plan_test.cpp.o"
  "CMakeFiles/test_xpath.dir/xpath/plan_test.cpp.o.d"
  "CMakeFiles/test_xpath.dir/xpath/values_test.cpp.o"
  "CMakeFiles/test_xpath.dir/xpath/values_test.cpp.o.d"
  "test_xpath"
  "test_xpath.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_xpath.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
