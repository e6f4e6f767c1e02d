file(REMOVE_RECURSE
  "CMakeFiles/test_save.dir/save/save_test.cpp.o"
  "CMakeFiles/test_save.dir/save/save_test.cpp.o.d"
  "test_save"
  "test_save.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_save.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
