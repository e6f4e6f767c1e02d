file(REMOVE_RECURSE
  "libostrel2.a"
  "libostrel2.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ostrel2_static.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
