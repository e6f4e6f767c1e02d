file(REMOVE_RECURSE
  "CMakeFiles/ostrel_test_support.dir/support/alloc_fail.cpp.o"
  "CMakeFiles/ostrel_test_support.dir/support/alloc_fail.cpp.o.d"
  "libostrel_test_support.a"
  "libostrel_test_support.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ostrel_test_support.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
