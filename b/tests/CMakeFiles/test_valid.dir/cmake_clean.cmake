file(REMOVE_RECURSE
  "CMakeFiles/test_valid.dir/valid/regexp_test.cpp.o"
  "CMakeFiles/test_valid.dir/valid/regexp_test.cpp.o.d"
  "CMakeFiles/test_valid.dir/valid/valid_tables_test.cpp.o"
  "CMakeFiles/test_valid.dir/valid/valid_tables_test.cpp.o.d"
  "CMakeFiles/test_valid.dir/valid/valid_test.cpp.o"
  "CMakeFiles/test_valid.dir/valid/valid_test.cpp.o.d"
  "test_valid"
  "test_valid.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_valid.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
