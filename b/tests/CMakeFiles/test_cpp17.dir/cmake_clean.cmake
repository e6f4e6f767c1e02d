file(REMOVE_RECURSE
  "CMakeFiles/test_cpp17.dir/cpp/cpp_test.cpp.o"
  "CMakeFiles/test_cpp17.dir/cpp/cpp_test.cpp.o.d"
  "test_cpp17"
  "test_cpp17.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_cpp17.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
