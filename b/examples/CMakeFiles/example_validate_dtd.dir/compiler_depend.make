# Empty compiler generated dependencies file for example_validate_dtd.
# This may be replaced when dependencies are built.
