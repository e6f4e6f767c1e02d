file(REMOVE_RECURSE
  "CMakeFiles/test_text.dir/text/buffer_test.cpp.o"
  "CMakeFiles/test_text.dir/text/buffer_test.cpp.o.d"
  "CMakeFiles/test_text.dir/text/dict_test.cpp.o"
  "CMakeFiles/test_text.dir/text/dict_test.cpp.o.d"
  "CMakeFiles/test_text.dir/text/hash_test.cpp.o"
  "CMakeFiles/test_text.dir/text/hash_test.cpp.o.d"
  "CMakeFiles/test_text.dir/text/list_test.cpp.o"
  "CMakeFiles/test_text.dir/text/list_test.cpp.o.d"
  "CMakeFiles/test_text.dir/text/strings_test.cpp.o"
  "CMakeFiles/test_text.dir/text/strings_test.cpp.o.d"
  "test_text"
  "test_text.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_text.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
