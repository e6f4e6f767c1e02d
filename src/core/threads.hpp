// Internal interface of the threads layer: the once-initialization, the
// main-thread test and the key that holds each thread's record.
#pragma once

#include <ostrel/runtime.h>

#include <pthread.h>

namespace ostrel {

// Runs the once-initialization (thread key, main thread, dictionary
// module) unless it has run since the last xmlCleanupThreads.
void runThreadsOnce();

// Whether the calling thread is the one recorded as main.
bool onMainThread();

// The key under which each thread's xmlGlobalState lives; valid after
// runThreadsOnce.
pthread_key_t globalStateKey();

namespace detail {
// Test hook: the allocator of per-thread records (the platform calloc by
// default).  Passing nullptr restores calloc.
using RecordAllocFn = void *(*)(size_t count, size_t size);
void setRecordAllocator(RecordAllocFn fn);
RecordAllocFn recordAllocator();
}  // namespace detail

}  // namespace ostrel
