/*
 * Checks which settings each thread sees and how the locks behave when threads compete. The main
 * thread works on the exported variables themselves, while another thread gets a record of its
 * own, filled from the thread defaults when it is created and freed when the thread ends. onThread
 * joins before it returns, so the main thread's later checks see the finished work. The thread
 * defaults and the record allocator are shared by the whole process, so a test that changes them
 * has to set them back.
 */
#include <gtest/gtest.h>
#include <ostrel/runtime.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "alloc_fail.hpp"
#include "capture.hpp"
#include "core/threads.hpp"

namespace {

// A thread that takes a recursive lock once it can and notes it.
class Contender {
public:
    explicit Contender(xmlRMutexPtr m)
        : thread_([this, m] {
              xmlRMutexLock(m);
              acquired_ = true;
              xmlRMutexUnlock(m);
          }) {}
    // Whether it got the lock within a short wait.
    bool acquiredSoon() {
        // A true answer is certain; a false one says just that 30 ms went by without the lock. The
        // tests use this to expect false and leave the positive check to joinAndCheck, which does
        // not depend on timing.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return acquired_;
    }
    // Has to be called before the object goes away: destroying a std::thread that is still
    // joinable ends the program.
    bool joinAndCheck() {
        thread_.join();
        return acquired_;
    }

private:
    // Declared before thread_ so that it is initialized before the new thread can write to it.
    std::atomic<bool> acquired_{false};
    std::thread thread_;
};

// Runs fn on a new thread and waits for it.
void onThread(const std::function<void()> &fn) {
    std::thread t(fn);
    t.join();
}

// As a threaded program should, every test initializes the library on the
// main thread before starting others, so the main thread is the one
// recorded as main.
class Threads : public ::testing::Test {
protected:
    void SetUp() override {
        xmlInitParser();
        // A fatal failure here makes GoogleTest skip the test body.
        ASSERT_EQ(xmlIsMainThread(), 1);
    }
};

TEST_F(Threads, MainThreadUsesTheExportedVariables) {
    EXPECT_EQ(xmlIsMainThread(), 1);
    // Addresses are compared, since an equal value could also come from a copy.
    EXPECT_EQ(__xmlKeepBlanksDefaultValue(), &xmlKeepBlanksDefaultValue);
    EXPECT_EQ(__xmlLastError(), &xmlLastError);
    EXPECT_EQ(__xmlGenericError(), &xmlGenericError);
    EXPECT_STREQ(*__xmlParserVersion(), "21003");
    EXPECT_EQ(xmlGetThreadId(), static_cast<int>(pthread_self()));
    onThread([] {
        EXPECT_EQ(xmlIsMainThread(), 0);
        EXPECT_NE(__xmlKeepBlanksDefaultValue(), &xmlKeepBlanksDefaultValue);
    });
}

TEST_F(Threads, SettingsOnASecondThreadLeaveTheMainThreadAlone) {
    ASSERT_EQ(xmlKeepBlanksDefaultValue, 1);
    int mainIndent = xmlIndentTreeOutput;
    onThread([] {
        xmlGlobalStatePtr gs = xmlGetGlobalState();
        ASSERT_NE(gs, nullptr);
        EXPECT_EQ(__xmlKeepBlanksDefaultValue(), &gs->xmlKeepBlanksDefaultValue);
        *__xmlIndentTreeOutput() = 0;
        // Returns the previous value, 1. Indenting was just set to 0, so the 1 read below can come
        // from this call alone.
        EXPECT_EQ(xmlKeepBlanksDefault(0), 1);
        EXPECT_EQ(*__xmlKeepBlanksDefaultValue(), 0);
        EXPECT_EQ(*__xmlIndentTreeOutput(), 1);  // dropping blanks turns indenting on
        EXPECT_EQ(xmlLineNumbersDefault(1), 0);
        EXPECT_EQ(xmlPedanticParserDefault(1), 0);
        EXPECT_EQ(xmlSubstituteEntitiesDefault(1), 0);
        EXPECT_EQ(*__xmlSubstituteEntitiesDefaultValue(), 1);
        // The record starts from the thread defaults and the fixed fields.
        EXPECT_STREQ(gs->xmlParserVersion, "21003");
        EXPECT_EQ(gs->xmlDefaultBufferSize, 4096);
        EXPECT_EQ(gs->xmlBufferAllocScheme, XML_BUFFER_SCHEME_EXACT);
        EXPECT_STREQ(gs->xmlTreeIndentString, "  ");
        EXPECT_EQ(gs->xmlGenericError, xmlGenericErrorDefaultFunc);
        EXPECT_EQ(gs->xmlLastError.code, 0);
    });
    EXPECT_EQ(xmlKeepBlanksDefaultValue, 1);
    EXPECT_EQ(xmlIndentTreeOutput, mainIndent);
    EXPECT_EQ(xmlLineNumbersDefaultValue, 0);
    EXPECT_EQ(xmlSubstituteEntitiesDefaultValue, 0);
}

TEST_F(Threads, ThreadDefaultsApplyOnlyToRecordsCreatedAfterwards) {
    // A thread whose record exists before the change.
    std::mutex m;
    std::condition_variable cv;
    // 0 is the start, 1 means the early thread has its record, 2 means the defaults have changed.
    int phase = 0;
    // Neither 0 nor 1, so a thread that failed to store its reading would show.
    int earlyValue = -1;
    std::thread early([&] {
        (void)__xmlKeepBlanksDefaultValue();  // creates the record
        std::unique_lock<std::mutex> lk(m);
        phase = 1;
        cv.notify_all();
        // Waiting releases m, which lets the main thread see phase 1. The predicate covers
        // spurious wakeups and a notify that came before the wait.
        cv.wait(lk, [&] { return phase == 2; });
        earlyValue = *__xmlKeepBlanksDefaultValue();
    });
    {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return phase == 1; });
    }
    EXPECT_EQ(xmlThrDefKeepBlanksDefaultValue(0), 1);
    EXPECT_EQ(xmlThrDefTreeIndentString("\t"), std::string("  "));
    {
        std::lock_guard<std::mutex> lk(m);
        phase = 2;
    }
    cv.notify_all();
    early.join();
    EXPECT_EQ(earlyValue, 1);
    EXPECT_EQ(xmlKeepBlanksDefaultValue, 1);
    onThread([] {
        EXPECT_EQ(*__xmlKeepBlanksDefaultValue(), 0);
        EXPECT_STREQ(*__xmlTreeIndentString(), "\t");
    });
    // Sets the defaults back for later tests; the 0 returned is the value set above.
    EXPECT_EQ(xmlThrDefKeepBlanksDefaultValue(1), 0);
    xmlThrDefTreeIndentString("  ");
}

TEST_F(Threads, ThreadDefaultHandlersAndCallbacks) {
    xmlThrDefSetGenericErrorFunc(nullptr, nullptr);
    onThread([] { EXPECT_EQ(*__xmlGenericError(), xmlGenericErrorDefaultFunc); });
    int token;
    xmlThrDefSetGenericErrorFunc(&token, ostrel::test::GenericCapture::sink);
    // No error is raised on this thread; the address of token just has to come back as the
    // context.
    onThread([&] {
        EXPECT_EQ(*__xmlGenericError(), ostrel::test::GenericCapture::sink);
        EXPECT_EQ(*__xmlGenericErrorContext(), &token);
    });
    xmlThrDefSetGenericErrorFunc(nullptr, nullptr);

    auto reg = [](xmlNodePtr) {};
    // Registering a callback sets this flag to 1, so its value is kept and put back below.
    int before = __xmlRegisterCallbacks;
    EXPECT_EQ(xmlThrDefRegisterNodeDefault(reg), nullptr);
    EXPECT_EQ(__xmlRegisterCallbacks, 1);
    // The plus turns the lambda into a function pointer that can be compared.
    onThread([&] { EXPECT_EQ(*__xmlRegisterNodeDefaultValue(), +reg); });
    EXPECT_EQ(xmlRegisterNodeDefaultValue, nullptr);
    EXPECT_EQ(xmlThrDefRegisterNodeDefault(nullptr), +reg);
    // The current-thread form replaces the process-wide variable.
    EXPECT_EQ(xmlRegisterNodeDefault(reg), nullptr);
    EXPECT_EQ(xmlRegisterNodeDefaultValue, +reg);
    EXPECT_EQ(xmlRegisterNodeDefault(nullptr), +reg);
    __xmlRegisterCallbacks = before;
    // No built-in file-name constructor is linked into the frame alone:
    // with none set before, the previous value reported is the built-in's.
    xmlThrDefParserInputBufferCreateFilenameDefault(nullptr);
    xmlThrDefOutputBufferCreateFilenameDefault(nullptr);
}

TEST_F(Threads, LastErrorIsPerThreadAndFreedWithTheThread) {
    // Clears the main thread's error, so that the null check at the end speaks for the other
    // thread's error alone.
    xmlResetLastError();
    onThread([] {
        __xmlRaiseError(nullptr, ostrel::test::silentChannel, nullptr, nullptr, nullptr,
                        XML_DOMAIN_TREE, 5, XML_LEVEL_ERROR, "t.xml", 1, "x", nullptr, nullptr, 0, 0,
                        "on a thread\n");
        ASSERT_NE(xmlGetLastError(), nullptr);
        EXPECT_STREQ(xmlGetLastError()->message, "on a thread\n");
        // Left set: the record destructor frees its strings (the leak
        // checker watches).
    });
    EXPECT_EQ(xmlGetLastError(), nullptr);
}

TEST_F(Threads, RecordAllocationFailureFallsBackToTheProcessWideSettings) {
    ostrel::detail::setRecordAllocator([](size_t, size_t) -> void * { return nullptr; });
    // Captures the whole process's stderr, so the message printed from the other thread is caught
    // too.
    testing::internal::CaptureStderr();
    onThread([] {
        EXPECT_EQ(xmlGetGlobalState(), nullptr);
        EXPECT_EQ(__xmlKeepBlanksDefaultValue(), &xmlKeepBlanksDefaultValue);
        EXPECT_EQ(__xmlLastError(), &xmlLastError);
    });
    std::string err = testing::internal::GetCapturedStderr();
    ostrel::detail::setRecordAllocator(nullptr);
    EXPECT_NE(err.find("xmlGetGlobalState: out of memory\n"), std::string::npos);
    // Position 0: nothing is printed ahead of the message.
    EXPECT_EQ(err.find("xmlGetGlobalState: out of memory\n"), 0u);
}

TEST_F(Threads, RecordsComeFromThePlatformAllocatorNotTheHooks) {
    ostrel::test::AllocFailHooks hooks;
    hooks.failAt(1);
    onThread([] { EXPECT_NE(xmlGetGlobalState(), nullptr); });
    // A record taken through the hooks would have used up the planned failure.
    EXPECT_FALSE(hooks.hitFailure());
}

TEST_F(Threads, RecursiveLockIsReentrantAndExclusive) {
    xmlRMutexPtr m = xmlNewRMutex();
    ASSERT_NE(m, nullptr);
    xmlRMutexLock(m);
    xmlRMutexLock(m);
    // The lock is held twice here; the first unlock leaves a count of 1 and the second frees it.
    Contender other(m);
    EXPECT_FALSE(other.acquiredSoon());
    xmlRMutexUnlock(m);
    EXPECT_FALSE(other.acquiredSoon());  // still held once
    xmlRMutexUnlock(m);
    EXPECT_TRUE(other.joinAndCheck());
    // The contender has been joined by now, so no thread still uses the lock.
    xmlFreeRMutex(m);
}

TEST_F(Threads, RecursiveUnlockWithoutHoldingDoesNothing) {
    xmlRMutexPtr m = xmlNewRMutex();
    ASSERT_NE(m, nullptr);
    xmlRMutexUnlock(m);  // free lock: ignored, the count does not wrap
    xmlRMutexLock(m);
    onThread([&] { xmlRMutexUnlock(m); });  // not the owner: ignored
    Contender other(m);
    EXPECT_FALSE(other.acquiredSoon());
    // One unlock is enough, so neither stray unlock changed the count.
    xmlRMutexUnlock(m);
    EXPECT_TRUE(other.joinAndCheck());
    xmlFreeRMutex(m);
}

TEST_F(Threads, LocksIgnoreNull) {
    xmlMutexLock(nullptr);
    xmlMutexUnlock(nullptr);
    xmlFreeMutex(nullptr);
    xmlRMutexLock(nullptr);
    xmlRMutexUnlock(nullptr);
    xmlFreeRMutex(nullptr);
    xmlMutexPtr m = xmlNewMutex();
    ASSERT_NE(m, nullptr);
    xmlMutexLock(m);
    xmlMutexUnlock(m);
    xmlFreeMutex(m);
    __xmlGlobalInitMutexLock();
    __xmlGlobalInitMutexUnlock();
    // Comes after the unlock, as a held mutex must not be destroyed.
    __xmlGlobalInitMutexDestroy();
    xmlLockLibrary();
    xmlUnlockLibrary();
}

TEST_F(Threads, CleanupThreadsRearmsTheOnceInitialization) {
    xmlCleanupThreads();
    xmlCleanupThreads();  // twice is harmless
    EXPECT_EQ(xmlIsMainThread(), 1);  // the next caller is recorded as main
    onThread([] {
        // The main thread asked first after the cleanup, so this thread finds the main role taken.
        EXPECT_EQ(xmlIsMainThread(), 0);
        xmlGlobalStatePtr gs = xmlGetGlobalState();
        ASSERT_NE(gs, nullptr);
        EXPECT_EQ(xmlGetGlobalState(), gs);
    });
}

}  // namespace
