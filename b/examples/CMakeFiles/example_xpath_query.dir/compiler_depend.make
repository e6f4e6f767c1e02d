# Empty compiler generated dependencies file for example_xpath_query.
# This may be replaced when dependencies are built.
