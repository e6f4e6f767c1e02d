file(REMOVE_RECURSE
  "libostrel2.pdb"
  "libostrel2.so"
  "libostrel2.so.2"
  "libostrel2.so.2.10.3"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ostrel2.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
