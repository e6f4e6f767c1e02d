// The compressed-file reader: a sequential reader that tells from the data
// whether a file is xz, LZMA-alone, gzip or plain, and delivers the
// uncompressed bytes.  The I/O layer opens local input files through it.
//
// The functions keep C names so the layer can store them as handler
// functions; they are not exported from the shared library.
#pragma once

#include <cstddef>

extern "C" {

typedef void *xzFile;

// A reader on path (opened read-only), or NULL.  mode is not used.
xzFile __ostrel2_xzopen(const char *path, const char *mode);
// A reader on an open descriptor (closed by __ostrel2_xzclose), or NULL.
xzFile __ostrel2_xzdopen(int fd, const char *mode);
// Up to len uncompressed bytes: the count, 0 at the end, -1 on error
// (sticky).
int __ostrel2_xzread(xzFile file, void *buf, unsigned len);
// Frees the reader and closes its descriptor: close's result, 9 for NULL.
int __ostrel2_xzclose(xzFile file);
// 0 copying plain data, 1 decoding gzip, xz or LZMA or after such a stream
// ended, -1 before the first read has found a stream, or for NULL.
int __ostrel2_xzcompressed(xzFile f);

}  // extern "C"

namespace ostrel::xz {

// The reader's error: its code (0 none; -1 a failed file read, with the
// errno of that read in *savedErrno when given; 5 out of memory; 9 data
// error; 10 bad request; 11 programming error; -2 inflate stream corrupt)
// and its message ("path: text"), or NULL without an error.
const char *lastError(xzFile file, int *code, int *savedErrno);

}  // namespace ostrel::xz
