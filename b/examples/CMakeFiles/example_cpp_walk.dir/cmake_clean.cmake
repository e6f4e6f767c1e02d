file(REMOVE_RECURSE
  "CMakeFiles/example_cpp_walk.dir/cpp_walk.cpp.o"
  "CMakeFiles/example_cpp_walk.dir/cpp_walk.cpp.o.d"
  "cpp_walk"
  "cpp_walk.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/example_cpp_walk.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
