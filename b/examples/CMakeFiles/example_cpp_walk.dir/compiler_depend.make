# Empty compiler generated dependencies file for example_cpp_walk.
# This may be replaced when dependencies are built.
