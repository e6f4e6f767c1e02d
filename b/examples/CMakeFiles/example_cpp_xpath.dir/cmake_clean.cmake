file(REMOVE_RECURSE
  "CMakeFiles/example_cpp_xpath.dir/cpp_xpath.cpp.o"
  "CMakeFiles/example_cpp_xpath.dir/cpp_xpath.cpp.o.d"
  "cpp_xpath"
  "cpp_xpath.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/example_cpp_xpath.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
