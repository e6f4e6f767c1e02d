file(REMOVE_RECURSE
  "CMakeFiles/test_tool.dir/tool/http_test.cpp.o"
  "CMakeFiles/test_tool.dir/tool/http_test.cpp.o.d"
  "CMakeFiles/test_tool.dir/tool/run_tool.cpp.o"
  "CMakeFiles/test_tool.dir/tool/run_tool.cpp.o.d"
  "CMakeFiles/test_tool.dir/tool/tool_test.cpp.o"
  "CMakeFiles/test_tool.dir/tool/tool_test.cpp.o.d"
  "test_tool"
  "test_tool.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_tool.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
