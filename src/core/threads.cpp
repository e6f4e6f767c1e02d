// Locks, thread identity and the once-initialization of the thread key.
#include "core/threads.hpp"

#include "core/init_seams.hpp"

#include <atomic>
#include <cstdlib>

struct _xmlMutex {
    pthread_mutex_t lock;
};

// A recursive lock built from a mutex and a condition: held counts the
// owner's nested holds, waiters the threads blocked in xmlRMutexLock.
struct _xmlRMutex {
    pthread_mutex_t lock;
    unsigned int held;
    unsigned int waiters;
    pthread_t owner;
    pthread_cond_t cv;
};

namespace ostrel {
namespace {

pthread_mutex_t globalInitLock = PTHREAD_MUTEX_INITIALIZER;

// The once-control.  pthread_once cannot be re-armed portably after
// xmlCleanupThreads, so an atomic flag checked under a mutex does the same
// job: the fast path is one acquire load.
std::atomic<bool> onceDone{false};
pthread_mutex_t onceLock = PTHREAD_MUTEX_INITIALIZER;
pthread_key_t stateKey;
pthread_t mainThread;

std::atomic<detail::RecordAllocFn> recordAlloc{nullptr};

// Runs when a thread with a record ends.
void freeGlobalState(void *p) {
    auto *gs = static_cast<xmlGlobalState *>(p);
    xmlResetError(&gs->xmlLastError);
    std::free(gs);
}

}  // namespace

void runThreadsOnce() {
    if (onceDone.load(std::memory_order_acquire)) return;
    pthread_mutex_lock(&onceLock);
    if (!onceDone.load(std::memory_order_relaxed)) {
        pthread_key_create(&stateKey, freeGlobalState);
        mainThread = pthread_self();
        // Published before the dictionary module starts, so that anything
        // it calls that reaches an accessor finds the key ready instead of
        // re-entering this lock.
        onceDone.store(true, std::memory_order_release);
        seam::initDictOnce();
    }
    pthread_mutex_unlock(&onceLock);
}

bool onMainThread() {
    runThreadsOnce();
    return pthread_equal(mainThread, pthread_self()) != 0;
}

pthread_key_t globalStateKey() { return stateKey; }

namespace detail {
void setRecordAllocator(RecordAllocFn fn) { recordAlloc.store(fn); }
RecordAllocFn recordAllocator() {
    RecordAllocFn fn = recordAlloc.load();
    return fn ? fn : std::calloc;
}
}  // namespace detail

}  // namespace ostrel

extern "C" {

xmlMutexPtr xmlNewMutex(void) {
    auto *m = static_cast<xmlMutex *>(std::malloc(sizeof(xmlMutex)));
    if (!m) return nullptr;
    pthread_mutex_init(&m->lock, nullptr);
    return m;
}

void xmlFreeMutex(xmlMutexPtr tok) {
    if (!tok) return;
    pthread_mutex_destroy(&tok->lock);
    std::free(tok);
}

void xmlMutexLock(xmlMutexPtr tok) {
    if (tok) pthread_mutex_lock(&tok->lock);
}

void xmlMutexUnlock(xmlMutexPtr tok) {
    if (tok) pthread_mutex_unlock(&tok->lock);
}

xmlRMutexPtr xmlNewRMutex(void) {
    auto *m = static_cast<xmlRMutex *>(std::malloc(sizeof(xmlRMutex)));
    if (!m) return nullptr;
    pthread_mutex_init(&m->lock, nullptr);
    pthread_cond_init(&m->cv, nullptr);
    m->held = 0;
    m->waiters = 0;
    m->owner = pthread_t();
    return m;
}

void xmlFreeRMutex(xmlRMutexPtr tok) {
    if (!tok) return;
    pthread_mutex_destroy(&tok->lock);
    pthread_cond_destroy(&tok->cv);
    std::free(tok);
}

void xmlRMutexLock(xmlRMutexPtr tok) {
    if (!tok) return;
    pthread_mutex_lock(&tok->lock);
    if (tok->held && pthread_equal(tok->owner, pthread_self())) {
        tok->held++;
        pthread_mutex_unlock(&tok->lock);
        return;
    }
    if (tok->held) {
        tok->waiters++;
        while (tok->held) pthread_cond_wait(&tok->cv, &tok->lock);
        tok->waiters--;
    }
    tok->owner = pthread_self();
    tok->held = 1;
    pthread_mutex_unlock(&tok->lock);
}

void xmlRMutexUnlock(xmlRMutexPtr tok) {
    if (!tok) return;
    pthread_mutex_lock(&tok->lock);
    // An unlock by a thread that does not hold the lock (or of a free
    // lock) is ignored: counting it would wrap the hold count or release
    // another thread's hold.
    if (tok->held && pthread_equal(tok->owner, pthread_self())) {
        tok->held--;
        if (tok->held == 0) {
            if (tok->waiters) pthread_cond_signal(&tok->cv);
            tok->owner = pthread_t();
        }
    }
    pthread_mutex_unlock(&tok->lock);
}

void __xmlGlobalInitMutexLock(void) { pthread_mutex_lock(&ostrel::globalInitLock); }
void __xmlGlobalInitMutexUnlock(void) { pthread_mutex_unlock(&ostrel::globalInitLock); }
void __xmlGlobalInitMutexDestroy(void) {}

void xmlLockLibrary(void) {}
void xmlUnlockLibrary(void) {}

int xmlGetThreadId(void) { return static_cast<int>(pthread_self()); }

int xmlIsMainThread(void) { return ostrel::onMainThread() ? 1 : 0; }

void xmlInitThreads(void) {}

void xmlCleanupThreads(void) {
    pthread_mutex_lock(&ostrel::onceLock);
    if (ostrel::onceDone.load(std::memory_order_relaxed)) {
        pthread_key_delete(ostrel::stateKey);
        ostrel::onceDone.store(false, std::memory_order_release);
    }
    pthread_mutex_unlock(&ostrel::onceLock);
}

}  // extern "C"
