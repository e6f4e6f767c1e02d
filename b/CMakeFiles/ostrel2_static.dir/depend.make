# Empty dependencies file for ostrel2_static.
# This may be replaced when dependencies are built.
