CMakeFiles/ostrel_objs.dir/src/parser/sax2_dtd.cpp.o: \
 /work/wt-toolmsg/src/parser/sax2_dtd.cpp /usr/include/stdc-predef.h \
 /work/wt-toolmsg/src/parser/sax2.hpp \
 /work/wt-toolmsg/include/ostrel/parser.h \
 /work/wt-toolmsg/include/ostrel/version.h \
 /work/wt-toolmsg/include/ostrel/strings.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /work/wt-toolmsg/include/ostrel/types.h \
 /work/wt-toolmsg/include/ostrel/tree.h \
 /work/wt-toolmsg/include/ostrel/valid.h \
 /work/wt-toolmsg/include/ostrel/list.h \
 /work/wt-toolmsg/include/ostrel/error.h \
 /work/wt-toolmsg/include/ostrel/sax2.h /usr/include/c++/12/cstddef \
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
 /work/wt-toolmsg/src/core/parser_errors.hpp \
 /work/wt-toolmsg/src/parser/sax2_deps.hpp \
 /work/wt-toolmsg/include/ostrel/encoding.h \
 /work/wt-toolmsg/include/ostrel/buffer.h \
 /work/wt-toolmsg/include/ostrel/runtime.h /usr/include/stdio.h \
 /usr/include/x86_64-linux-gnu/bits/libc-header-start.h \
 /usr/include/x86_64-linux-gnu/bits/types.h \
 /usr/include/x86_64-linux-gnu/bits/typesizes.h \
 /usr/include/x86_64-linux-gnu/bits/time64.h \
 /usr/include/x86_64-linux-gnu/bits/types/__fpos_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/__mbstate_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/__fpos64_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/__FILE.h \
 /usr/include/x86_64-linux-gnu/bits/types/FILE.h \
 /usr/include/x86_64-linux-gnu/bits/types/struct_FILE.h \
 /usr/include/x86_64-linux-gnu/bits/types/cookie_io_functions_t.h \
 /usr/include/x86_64-linux-gnu/bits/stdio_lim.h \
 /usr/include/x86_64-linux-gnu/bits/floatn.h \
 /usr/include/x86_64-linux-gnu/bits/floatn-common.h \
 /work/wt-toolmsg/include/ostrel/dict.h \
 /work/wt-toolmsg/include/ostrel/entities.h \
 /work/wt-toolmsg/include/ostrel/io.h \
 /work/wt-toolmsg/include/ostrel/uri.h
