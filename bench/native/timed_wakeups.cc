// Wake-ups fired at the libmpv double from threads of our own, as libmpv's
// threads would fire them: one event queued, then the wake-up callback.
//
// The double is loaded globally by testkit/double.js before the
// add-on, so its lmd_* functions are found by name in the process.
#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "bench.h"
#include "napi_exports.h"

namespace lumerack_bench {
namespace {

using QueueEventsFn = int (*)(int handle_id, int count, int event_id);
QueueEventsFn g_queue_events = nullptr;

// ---- One timed wake-up at a time ----
//
// The worker sleeps until the requested moment, stamps the clock and fires,
// so the stamp is taken on a native thread right before the wake-up, while
// the JavaScript thread is wherever its loop happens to be.
struct TimedRequest {
  int handle_id;
  int event_id;
  int64_t at_ns;
};

class Firer {
 public:
  // A process that exits without stopFirer() must not block in the
  // condition variable's destructor while the worker waits on it.
  ~Firer() { Stop(); }

  void Start() {
    stopping_ = false;
    worker_ = std::thread([this] { Run(); });
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_one();
    if (worker_.joinable()) worker_.join();
  }
  void Post(TimedRequest request) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(request);
    }
    ready_.notify_one();
  }
  int64_t LastStamp() const { return stamp_.load(); }

 private:
  void Run() {
    for (;;) {
      TimedRequest request;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (stopping_) return;
        request = pending_.front();
        pending_.erase(pending_.begin());
      }
      timespec at{static_cast<time_t>(request.at_ns / 1000000000), static_cast<long>(request.at_ns % 1000000000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
      }
      stamp_.store(MonotonicNs());
      g_queue_events(request.handle_id, 1, request.event_id);
    }
  }

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<TimedRequest> pending_;
  bool stopping_ = false;
  std::atomic<int64_t> stamp_{0};
};

Firer g_firer;

// ---- A burst from many threads at once ----
struct Burst {
  std::vector<std::thread> threads;
  std::atomic<int> finished{0};
  int64_t started_ns = 0;
  std::atomic<int64_t> last_finish_ns{0};
};

// Sleeps `ns` unless it is 0, which means no pause at all.
void Pause(int64_t ns) {
  if (ns <= 0) return;
  timespec pause{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  nanosleep(&pause, nullptr);
}
Burst* g_burst = nullptr;

void ThrowError(Napi::Env env, const char* message) {
  Napi::Error::New(env, message).ThrowAsJavaScriptException();
}

int IntArg(const Napi::CallbackInfo& info, size_t index) {
  return info[index].As<Napi::Number>().Int32Value();
}

Napi::Value BindDouble(const Napi::CallbackInfo& info) {
  g_queue_events = reinterpret_cast<QueueEventsFn>(dlsym(RTLD_DEFAULT, "lmd_queue_events"));
  return Napi::Boolean::New(info.Env(), g_queue_events != nullptr);
}

bool Bound(Napi::Env env) {
  if (g_queue_events == nullptr) ThrowError(env, "bindDouble() first: the libmpv double is not loaded");
  return g_queue_events != nullptr;
}

Napi::Value StartFirer(const Napi::CallbackInfo& info) {
  if (Bound(info.Env())) g_firer.Start();
  return info.Env().Undefined();
}

Napi::Value StopFirer(const Napi::CallbackInfo& info) {
  g_firer.Stop();
  return info.Env().Undefined();
}

// fireAfter(handleId, delayNs, eventId)
Napi::Value FireAfter(const Napi::CallbackInfo& info) {
  int64_t delay = info[1].As<Napi::Number>().Int64Value();
  g_firer.Post({IntArg(info, 0), IntArg(info, 2), MonotonicNs() + delay});
  return info.Env().Undefined();
}

Napi::Value LastStamp(const Napi::CallbackInfo& info) {
  return Napi::BigInt::New(info.Env(), g_firer.LastStamp());
}

// startBurst(handleId, threads, perThread, eventId[, pauseNs]): each thread
// queues one event and fires one wake-up, perThread times, pausing pauseNs
// after each; not joined here, so the JavaScript loop drains while the
// burst goes on.
Napi::Value StartBurst(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!Bound(env)) return env.Undefined();
  if (g_burst != nullptr) {
    ThrowError(env, "a burst is still running");
    return env.Undefined();
  }
  int handle_id = IntArg(info, 0);
  int threads = IntArg(info, 1);
  int per_thread = IntArg(info, 2);
  int event_id = IntArg(info, 3);
  int64_t pause = info.Length() > 4 ? info[4].As<Napi::Number>().Int64Value() : 0;
  g_burst = new Burst();
  g_burst->started_ns = MonotonicNs();
  Burst* burst = g_burst;
  for (int t = 0; t < threads; ++t) {
    burst->threads.emplace_back([=] {
      for (int i = 0; i < per_thread; ++i) {
        g_queue_events(handle_id, 1, event_id);
        Pause(pause);
      }
      burst->last_finish_ns.store(MonotonicNs());
      burst->finished.fetch_add(1);
    });
  }
  return env.Undefined();
}

Napi::Value BurstFinished(const Napi::CallbackInfo& info) {
  bool finished = g_burst == nullptr ||
                  g_burst->finished.load() == static_cast<int>(g_burst->threads.size());
  return Napi::Boolean::New(info.Env(), finished);
}

// joinBurst(): joins the threads; returns the nanoseconds from startBurst
// to the last thread's last wake-up.
Napi::Value JoinBurst(const Napi::CallbackInfo& info) {
  if (g_burst == nullptr) return info.Env().Null();
  for (std::thread& thread : g_burst->threads) thread.join();
  double elapsed = static_cast<double>(g_burst->last_finish_ns.load() - g_burst->started_ns);
  delete g_burst;
  g_burst = nullptr;
  return Napi::Number::New(info.Env(), elapsed);
}

}  // namespace

void InitTimedWakeups(Napi::Env env, Napi::Object exports) {
  lumerack_testkit::ExportFunctions(env, exports, {
      {"bindDouble", BindDouble},
      {"startFirer", StartFirer},
      {"stopFirer", StopFirer},
      {"fireAfter", FireAfter},
      {"lastStamp", LastStamp},
      {"startBurst", StartBurst},
      {"burstFinished", BurstFinished},
      {"joinBurst", JoinBurst},
  });
}

}  // namespace lumerack_bench
