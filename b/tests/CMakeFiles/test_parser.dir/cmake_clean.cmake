file(REMOVE_RECURSE
  "CMakeFiles/test_parser.dir/parser/ctxt_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/ctxt_test.cpp.o.d"
  "CMakeFiles/test_parser.dir/parser/dtd_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/dtd_test.cpp.o.d"
  "CMakeFiles/test_parser.dir/parser/entities_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/entities_test.cpp.o.d"
  "CMakeFiles/test_parser.dir/parser/entry_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/entry_test.cpp.o.d"
  "CMakeFiles/test_parser.dir/parser/extent_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/extent_test.cpp.o.d"
  "CMakeFiles/test_parser.dir/parser/grammar_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/grammar_test.cpp.o.d"
  "CMakeFiles/test_parser.dir/parser/push_chunks_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/push_chunks_test.cpp.o.d"
  "CMakeFiles/test_parser.dir/parser/push_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/push_test.cpp.o.d"
  "CMakeFiles/test_parser.dir/parser/sax2_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/sax2_test.cpp.o.d"
  "CMakeFiles/test_parser.dir/parser/scan_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/scan_test.cpp.o.d"
  "CMakeFiles/test_parser.dir/parser/stop_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/stop_test.cpp.o.d"
  "CMakeFiles/test_parser.dir/parser/validity_test.cpp.o"
  "CMakeFiles/test_parser.dir/parser/validity_test.cpp.o.d"
  "test_parser"
  "test_parser.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_parser.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
