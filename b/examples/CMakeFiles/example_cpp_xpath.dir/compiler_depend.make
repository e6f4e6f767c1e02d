# Empty compiler generated dependencies file for example_cpp_xpath.
# This may be replaced when dependencies are built.
