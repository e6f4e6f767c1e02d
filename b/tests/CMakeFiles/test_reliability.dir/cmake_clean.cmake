file(REMOVE_RECURSE
  "CMakeFiles/test_reliability.dir/reliability/alloc_sweep_test.cpp.o"
  "CMakeFiles/test_reliability.dir/reliability/alloc_sweep_test.cpp.o.d"
  "CMakeFiles/test_reliability.dir/reliability/hostile_test.cpp.o"
  "CMakeFiles/test_reliability.dir/reliability/hostile_test.cpp.o.d"
  "CMakeFiles/test_reliability.dir/reliability/measure.cpp.o"
  "CMakeFiles/test_reliability.dir/reliability/measure.cpp.o.d"
  "CMakeFiles/test_reliability.dir/reliability/threads_test.cpp.o"
  "CMakeFiles/test_reliability.dir/reliability/threads_test.cpp.o.d"
  "test_reliability"
  "test_reliability.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_reliability.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
