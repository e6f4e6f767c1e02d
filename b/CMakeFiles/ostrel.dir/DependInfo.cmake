
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-toolmsg/tools/ostrel/check.cpp" "CMakeFiles/ostrel.dir/tools/ostrel/check.cpp.o" "gcc" "CMakeFiles/ostrel.dir/tools/ostrel/check.cpp.o.d"
  "/work/wt-toolmsg/tools/ostrel/cli.cpp" "CMakeFiles/ostrel.dir/tools/ostrel/cli.cpp.o" "gcc" "CMakeFiles/ostrel.dir/tools/ostrel/cli.cpp.o.d"
  "/work/wt-toolmsg/tools/ostrel/format.cpp" "CMakeFiles/ostrel.dir/tools/ostrel/format.cpp.o" "gcc" "CMakeFiles/ostrel.dir/tools/ostrel/format.cpp.o.d"
  "/work/wt-toolmsg/tools/ostrel/main.cpp" "CMakeFiles/ostrel.dir/tools/ostrel/main.cpp.o" "gcc" "CMakeFiles/ostrel.dir/tools/ostrel/main.cpp.o.d"
  "/work/wt-toolmsg/tools/ostrel/query.cpp" "CMakeFiles/ostrel.dir/tools/ostrel/query.cpp.o" "gcc" "CMakeFiles/ostrel.dir/tools/ostrel/query.cpp.o.d"
  "/work/wt-toolmsg/tools/ostrel/version.cpp" "CMakeFiles/ostrel.dir/tools/ostrel/version.cpp.o" "gcc" "CMakeFiles/ostrel.dir/tools/ostrel/version.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt-toolmsg/b/CMakeFiles/ostrel2.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
