# Empty compiler generated dependencies file for test_save.
# This may be replaced when dependencies are built.
