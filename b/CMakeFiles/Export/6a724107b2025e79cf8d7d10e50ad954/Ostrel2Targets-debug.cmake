#----------------------------------------------------------------
# Generated CMake target import file for configuration "Debug".
#----------------------------------------------------------------

# Commands may need to know the format version.
set(CMAKE_IMPORT_FILE_VERSION 1)

# Import target "Ostrel2::ostrel2" for configuration "Debug"
set_property(TARGET Ostrel2::ostrel2 APPEND PROPERTY IMPORTED_CONFIGURATIONS DEBUG)
set_target_properties(Ostrel2::ostrel2 PROPERTIES
  IMPORTED_LOCATION_DEBUG "${_IMPORT_PREFIX}/lib/libostrel2.so.2.10.3"
  IMPORTED_SONAME_DEBUG "libostrel2.so.2"
  )

list(APPEND _cmake_import_check_targets Ostrel2::ostrel2 )
list(APPEND _cmake_import_check_files_for_Ostrel2::ostrel2 "${_IMPORT_PREFIX}/lib/libostrel2.so.2.10.3" )

# Commands beyond this point should not need to know the version.
set(CMAKE_IMPORT_FILE_VERSION)
