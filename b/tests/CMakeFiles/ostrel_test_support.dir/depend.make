# Empty dependencies file for ostrel_test_support.
# This may be replaced when dependencies are built.
