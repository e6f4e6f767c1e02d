# Empty dependencies file for ostrel_objs.
# This may be replaced when dependencies are built.
