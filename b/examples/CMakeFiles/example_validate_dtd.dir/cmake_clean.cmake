file(REMOVE_RECURSE
  "CMakeFiles/example_validate_dtd.dir/validate_dtd.c.o"
  "CMakeFiles/example_validate_dtd.dir/validate_dtd.c.o.d"
  "validate_dtd"
  "validate_dtd.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang C)
  include(CMakeFiles/example_validate_dtd.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
