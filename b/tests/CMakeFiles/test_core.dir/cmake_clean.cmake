file(REMOVE_RECURSE
  "CMakeFiles/test_core.dir/core/debugmem_test.cpp.o"
  "CMakeFiles/test_core.dir/core/debugmem_test.cpp.o.d"
  "CMakeFiles/test_core.dir/core/error_test.cpp.o"
  "CMakeFiles/test_core.dir/core/error_test.cpp.o.d"
  "CMakeFiles/test_core.dir/core/init_test.cpp.o"
  "CMakeFiles/test_core.dir/core/init_test.cpp.o.d"
  "CMakeFiles/test_core.dir/core/memory_test.cpp.o"
  "CMakeFiles/test_core.dir/core/memory_test.cpp.o.d"
  "CMakeFiles/test_core.dir/core/threads_test.cpp.o"
  "CMakeFiles/test_core.dir/core/threads_test.cpp.o.d"
  "test_core"
  "test_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
