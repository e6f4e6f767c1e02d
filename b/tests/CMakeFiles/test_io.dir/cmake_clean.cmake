file(REMOVE_RECURSE
  "CMakeFiles/test_io.dir/io/codepages_test.cpp.o"
  "CMakeFiles/test_io.dir/io/codepages_test.cpp.o.d"
  "CMakeFiles/test_io.dir/io/compress_test.cpp.o"
  "CMakeFiles/test_io.dir/io/compress_test.cpp.o.d"
  "CMakeFiles/test_io.dir/io/consumed_test.cpp.o"
  "CMakeFiles/test_io.dir/io/consumed_test.cpp.o.d"
  "CMakeFiles/test_io.dir/io/encoding_test.cpp.o"
  "CMakeFiles/test_io.dir/io/encoding_test.cpp.o.d"
  "CMakeFiles/test_io.dir/io/http_test.cpp.o"
  "CMakeFiles/test_io.dir/io/http_test.cpp.o.d"
  "CMakeFiles/test_io.dir/io/io_test.cpp.o"
  "CMakeFiles/test_io.dir/io/io_test.cpp.o.d"
  "CMakeFiles/test_io.dir/io/uri_test.cpp.o"
  "CMakeFiles/test_io.dir/io/uri_test.cpp.o.d"
  "test_io"
  "test_io.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_io.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
