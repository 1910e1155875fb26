// Background work on one worker thread, its ends delivered through the
// default GLib main context: the main loop of the stand-in host and of a
// file manager alike.
#include <glib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/background.h"
#include "platform/service.h"

namespace ov::platform {
namespace {

class ThreadBackground final : public Background {
 public:
  ~ThreadBackground() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  void start(std::function<void()> work, std::function<void()> done) override {
    {
      std::lock_guard lock(mutex_);
      if (!worker_.joinable()) worker_ = std::thread([this] { serve(); });
      jobs_.push_back({std::move(work), std::move(done)});
      ++unfinished_;
    }
    wake_.notify_all();
  }

  void later(std::function<void()> step) override {
    {
      std::lock_guard lock(mutex_);
      ready_.push_back(std::move(step));
      ++unfinished_;
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, &ThreadBackground::onIdle, this, nullptr);
  }

  void after(std::chrono::milliseconds delay, std::function<void()> step) override {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::int64_t>(delay.count(), 0)),
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(step)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  void finish() override {
    for (;;) {
      std::unique_lock lock(mutex_);
      settled_.wait(lock, [this] { return ready_.size() == unfinished_; });
      if (unfinished_ == 0) return;
      lock.unlock();
      deliver(/*all=*/true);  // may start further jobs: wait for those too
    }
  }

 private:
  struct Job {
    std::function<void()> work;
    std::function<void()> done;
  };

  void serve() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        work = std::move(jobs_.front().work);
      }
      // Work that throws ends there: an exception that left the worker
      // would end the host's process.  Its `done` runs as ever, so that no
      // one waits for it for ever; whoever started the job makes up for
      // work left unfinished.
      try {
        work();
      } catch (...) {
      }
      // What the work holds goes before the job counts as done: a host that
      // waits for its jobs and then ends must find nothing still running.
      work = nullptr;
      {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(jobs_.front().done));
        jobs_.pop_front();
      }
      settled_.notify_all();
      // The main loop runs the ends, one per idle callback: in order, and
      // with the loop's other sources served between them.
      g_idle_add_full(G_PRIORITY_DEFAULT, &ThreadBackground::onIdle, this, nullptr);
    }
  }

  static gboolean onIdle(gpointer self) {
    static_cast<ThreadBackground*>(self)->deliver(/*all=*/false);
    return G_SOURCE_REMOVE;
  }

  // Runs the oldest `done` that is ready, or all of them, in order, on the
  // main thread.  Each has its idle callback; one that finds nothing left
  // (`finish` ran it) does nothing.
  void deliver(bool all) {
    for (bool more = true; more; more = all) {
      std::function<void()> done;
      {
        std::lock_guard lock(mutex_);
        if (ready_.empty()) return;
        done = std::move(ready_.front());
        ready_.pop_front();
        --unfinished_;
      }
      done();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;             // the worker: a job or the end
  std::condition_variable settled_;          // the main thread: a job's work is done
  std::deque<Job> jobs_;                     // started, work not yet done
  std::deque<std::function<void()>> ready_;  // work done, `done` not yet run
  std::size_t unfinished_ = 0;               // started and `done` not yet run
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace

template <>
Background& platformDefault<Background>() {
  // Never destroyed, and its worker never joined at exit: by the time a
  // destructor of this object ran, earlier exit handlers would have torn
  // down the statics of the libraries a job is in (simdjson's
  // implementations, ICU's normalizers) while the job still calls into
  // them.  Hosts wait for the worker as their file manager quits, while
  // everything is whole (`finish`); an idle worker ends with the process.
  static ThreadBackground* background = new ThreadBackground;
  return *background;
}

}  // namespace ov::platform
