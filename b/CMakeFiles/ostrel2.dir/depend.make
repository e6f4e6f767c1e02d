# Empty dependencies file for ostrel2.
# This may be replaced when dependencies are built.
