# Empty dependencies file for example_build_save.
# This may be replaced when dependencies are built.
