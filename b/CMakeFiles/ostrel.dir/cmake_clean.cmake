file(REMOVE_RECURSE
  "CMakeFiles/ostrel.dir/tools/ostrel/check.cpp.o"
  "CMakeFiles/ostrel.dir/tools/ostrel/check.cpp.o.d"
  "CMakeFiles/ostrel.dir/tools/ostrel/cli.cpp.o"
  "CMakeFiles/ostrel.dir/tools/ostrel/cli.cpp.o.d"
  "CMakeFiles/ostrel.dir/tools/ostrel/format.cpp.o"
  "CMakeFiles/ostrel.dir/tools/ostrel/format.cpp.o.d"
  "CMakeFiles/ostrel.dir/tools/ostrel/main.cpp.o"
  "CMakeFiles/ostrel.dir/tools/ostrel/main.cpp.o.d"
  "CMakeFiles/ostrel.dir/tools/ostrel/query.cpp.o"
  "CMakeFiles/ostrel.dir/tools/ostrel/query.cpp.o.d"
  "CMakeFiles/ostrel.dir/tools/ostrel/version.cpp.o"
  "CMakeFiles/ostrel.dir/tools/ostrel/version.cpp.o.d"
  "ostrel"
  "ostrel.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ostrel.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
