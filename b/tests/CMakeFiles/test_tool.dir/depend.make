# Empty dependencies file for test_tool.
# This may be replaced when dependencies are built.
