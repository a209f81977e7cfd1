// The one lock style of the program's threads: a slim reader/writer lock taken exclusively, with
// a condition variable for waiting on what another thread changes. (The mingw win32 thread model
// has no std::mutex or std::thread.)
#pragma once
#include <windows.h>

#include "win/handles.h"

namespace korvane {

class Lock {
 public:
  Lock() { InitializeSRWLock(&lock_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  class Held {
   public:
    explicit Held(Lock& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_.lock_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { ReleaseSRWLockExclusive(&lock_.lock_); }

   private:
    friend class Condition;
    Lock& lock_;
  };

 private:
  friend class Condition;
  SRWLOCK lock_;
};

class Condition {
 public:
  Condition() { InitializeConditionVariable(&condition_); }
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  // Releases the held lock while waiting; false when `milliseconds` passed without a wake-up.
  bool wait(Lock::Held& held, DWORD milliseconds = INFINITE) {
    return SleepConditionVariableSRW(&condition_, &held.lock_.lock_, milliseconds, 0) != FALSE;
  }
  void wake_all() { WakeAllConditionVariable(&condition_); }

 private:
  CONDITION_VARIABLE condition_;
};

// A thread running `run(parameter)`; empty when the thread could not be made.
inline KernelHandle start_thread(LPTHREAD_START_ROUTINE run, void* parameter) {
  return KernelHandle(CreateThread(nullptr, 0, run, parameter, 0, nullptr));
}

// Waits for the thread to end and closes its handle.
inline void join_thread(KernelHandle& thread) {
  if (!thread) return;
  WaitForSingleObject(thread.get(), INFINITE);
  thread.reset();
}

}  // namespace korvane
