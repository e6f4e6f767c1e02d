# Empty compiler generated dependencies file for test_cpp17.
# This may be replaced when dependencies are built.
