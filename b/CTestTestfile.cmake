# CMake generated Testfile for 
# Source directory: /work/wt-toolmsg
# Build directory: /work/wt-toolmsg/b
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("tests")
subdirs("examples")
