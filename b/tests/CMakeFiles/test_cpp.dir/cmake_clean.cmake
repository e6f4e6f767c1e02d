file(REMOVE_RECURSE
  "CMakeFiles/test_cpp.dir/cpp/cpp_test.cpp.o"
  "CMakeFiles/test_cpp.dir/cpp/cpp_test.cpp.o.d"
  "test_cpp"
  "test_cpp.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_cpp.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
