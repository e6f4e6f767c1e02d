file(REMOVE_RECURSE
  "CMakeFiles/example_sax_count.dir/sax_count.c.o"
  "CMakeFiles/example_sax_count.dir/sax_count.c.o.d"
  "sax_count"
  "sax_count.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang C)
  include(CMakeFiles/example_sax_count.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
