# Empty compiler generated dependencies file for example_tree_walk.
# This may be replaced when dependencies are built.
