file(REMOVE_RECURSE
  "CMakeFiles/example_build_save.dir/build_save.c.o"
  "CMakeFiles/example_build_save.dir/build_save.c.o.d"
  "build_save"
  "build_save.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang C)
  include(CMakeFiles/example_build_save.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
