file(REMOVE_RECURSE
  "CMakeFiles/test_tree.dir/tree/build_test.cpp.o"
  "CMakeFiles/test_tree.dir/tree/build_test.cpp.o.d"
  "CMakeFiles/test_tree.dir/tree/content_test.cpp.o"
  "CMakeFiles/test_tree.dir/tree/content_test.cpp.o.d"
  "CMakeFiles/test_tree.dir/tree/copy_test.cpp.o"
  "CMakeFiles/test_tree.dir/tree/copy_test.cpp.o.d"
  "CMakeFiles/test_tree.dir/tree/deep_alloc_test.cpp.o"
  "CMakeFiles/test_tree.dir/tree/deep_alloc_test.cpp.o.d"
  "CMakeFiles/test_tree.dir/tree/deep_walk_test.cpp.o"
  "CMakeFiles/test_tree.dir/tree/deep_walk_test.cpp.o.d"
  "CMakeFiles/test_tree.dir/tree/dom_wrap_test.cpp.o"
  "CMakeFiles/test_tree.dir/tree/dom_wrap_test.cpp.o.d"
  "CMakeFiles/test_tree.dir/tree/link_test.cpp.o"
  "CMakeFiles/test_tree.dir/tree/link_test.cpp.o.d"
  "CMakeFiles/test_tree.dir/tree/pool_test.cpp.o"
  "CMakeFiles/test_tree.dir/tree/pool_test.cpp.o.d"
  "CMakeFiles/test_tree.dir/tree/value_test.cpp.o"
  "CMakeFiles/test_tree.dir/tree/value_test.cpp.o.d"
  "test_tree"
  "test_tree.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_tree.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
