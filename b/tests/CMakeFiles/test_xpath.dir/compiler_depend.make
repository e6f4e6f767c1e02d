# Empty compiler generated dependencies file for test_xpath.
# This may be replaced when dependencies are built.
