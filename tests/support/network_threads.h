#pragma once

namespace vexora::test {

// Qt runs a network access manager's HTTP on a thread of its own, and QThread::wait() returns
// before that thread's thread-specific destructors have run: that is where OpenSSL frees the
// thread's random generators. A test process that ends right after its last request races
// OpenSSL's own clean-up at exit and, when it loses, leaves those generators behind (a leak
// report at exit, seen under load). Called once from initTestCase(): as the application object
// goes, this waits until no such thread is left (up to a few seconds).
void awaitNetworkThreadsAtExit();

} // namespace vexora::test
