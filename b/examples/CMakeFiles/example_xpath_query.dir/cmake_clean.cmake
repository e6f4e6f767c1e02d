file(REMOVE_RECURSE
  "CMakeFiles/example_xpath_query.dir/xpath_query.c.o"
  "CMakeFiles/example_xpath_query.dir/xpath_query.c.o.d"
  "xpath_query"
  "xpath_query.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang C)
  include(CMakeFiles/example_xpath_query.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
