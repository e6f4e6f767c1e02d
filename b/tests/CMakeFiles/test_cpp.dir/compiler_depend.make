# Empty compiler generated dependencies file for test_cpp.
# This may be replaced when dependencies are built.
