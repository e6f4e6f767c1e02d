CMakeFiles/ostrel_objs.dir/src/tree/tree_layout.cpp.o: \
 /work/wt-toolmsg/src/tree/tree_layout.cpp /usr/include/stdc-predef.h \
 /work/wt-toolmsg/include/ostrel/tree.h \
 /work/wt-toolmsg/include/ostrel/version.h \
 /work/wt-toolmsg/include/ostrel/strings.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /work/wt-toolmsg/include/ostrel/types.h /usr/include/c++/12/cstddef \
 /usr/include/x86_64-linux-gnu/c++/12/bits/c++config.h \
 /usr/include/x86_64-linux-gnu/c++/12/bits/os_defines.h \
 /usr/include/features.h /usr/include/features-time64.h \
 /usr/include/x86_64-linux-gnu/bits/wordsize.h \
 /usr/include/x86_64-linux-gnu/bits/timesize.h \
 /usr/include/x86_64-linux-gnu/sys/cdefs.h \
 /usr/include/x86_64-linux-gnu/bits/long-double.h \
 /usr/include/x86_64-linux-gnu/gnu/stubs.h \
 /usr/include/x86_64-linux-gnu/gnu/stubs-64.h \
 /usr/include/x86_64-linux-gnu/c++/12/bits/cpu_defines.h \
 /usr/include/c++/12/pstl/pstl_config.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt-toolmsg/include/ostrel/entities.h \
 /work/wt-toolmsg/src/tree/tree_seams.hpp
