file(REMOVE_RECURSE
  "CMakeFiles/test_conformance.dir/conformance/xmlconf.cpp.o"
  "CMakeFiles/test_conformance.dir/conformance/xmlconf.cpp.o.d"
  "CMakeFiles/test_conformance.dir/conformance/xmlconf_test.cpp.o"
  "CMakeFiles/test_conformance.dir/conformance/xmlconf_test.cpp.o.d"
  "test_conformance"
  "test_conformance.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_conformance.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
