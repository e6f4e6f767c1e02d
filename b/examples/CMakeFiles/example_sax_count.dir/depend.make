# Empty dependencies file for example_sax_count.
# This may be replaced when dependencies are built.
