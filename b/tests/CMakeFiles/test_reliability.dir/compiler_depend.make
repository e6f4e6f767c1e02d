# Empty compiler generated dependencies file for test_reliability.
# This may be replaced when dependencies are built.
