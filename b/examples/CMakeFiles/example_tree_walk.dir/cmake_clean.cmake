file(REMOVE_RECURSE
  "CMakeFiles/example_tree_walk.dir/tree_walk.c.o"
  "CMakeFiles/example_tree_walk.dir/tree_walk.c.o.d"
  "tree_walk"
  "tree_walk.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang C)
  include(CMakeFiles/example_tree_walk.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
