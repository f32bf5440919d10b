#include "http/worker_pool.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>

namespace vexa::service {

WorkerPool::WorkerPool(std::size_t max_threads, std::size_t kept_threads, std::chrono::milliseconds idle_retire)
    : max_threads_(std::max<std::size_t>(max_threads, 1)), kept_threads_(kept_threads), idle_retire_(idle_retire) {}

WorkerPool::~WorkerPool() { shutdown(); }

bool WorkerPool::grow() {
    if (stopping_ || jobs_.size() <= idle_ + coming_ || threads_.size() + unlisted_ >= max_threads_) return false;
    ++coming_;
    ++unlisted_;
    return true;
}

void WorkerPool::start_thread() {
    std::thread t;
    try {
        t = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // Out of threads for now: the jobs wait for the ones there are.
        std::lock_guard lock(mu_);
        --coming_;
        if (--unlisted_ == 0) listed_.notify_all();
        return;
    }
    std::lock_guard lock(mu_);
    threads_.push_back(std::move(t));
    if (--unlisted_ == 0) listed_.notify_all();
}

void WorkerPool::post(std::function<void()> job) {
    std::unique_lock lock(mu_);
    join_finished(lock);
    jobs_.push_back(std::move(job));
    // A thread on its way looks at the queue and starts the next ones itself.
    bool start = coming_ == 0 && grow();
    if (!start) wake_one();
    lock.unlock();
    if (start) start_thread();
}

std::size_t WorkerPool::threads() const {
    std::lock_guard lock(mu_);
    return threads_.size() + unlisted_;
}

std::size_t WorkerPool::idle() const {
    std::lock_guard lock(mu_);
    return idle_;
}

void WorkerPool::shutdown() {
    std::unique_lock lock(mu_);
    stopping_ = true;
    for (Sleeper* s : sleepers_) {
        s->woken = true;
        s->cv.notify_one();
    }
    sleepers_.clear();
    // A thread still being started is added to threads_; wait for that.
    listed_.wait(lock, [this] { return unlisted_ == 0; });
    std::list<std::thread> all;
    all.splice(all.end(), threads_);
    all.splice(all.end(), finished_);
    lock.unlock();
    for (auto& t : all)
        if (t.joinable()) t.join();
}

void WorkerPool::wake_one() {
    if (sleepers_.empty()) return;
    Sleeper* s = sleepers_.back();
    sleepers_.pop_back();
    s->woken = true;
    s->cv.notify_one();
}

void WorkerPool::join_finished(std::unique_lock<std::mutex>& lock) {
    if (finished_.empty()) return;
    std::list<std::thread> done;
    done.splice(done.end(), finished_);
    lock.unlock();
    for (auto& t : done)
        if (t.joinable()) t.join();
    lock.lock();
}

void WorkerPool::run() {
    std::unique_lock lock(mu_);
    // Jobs that still wait for a thread get up to two more started from
    // here: the pool doubles instead of growing one thread at a time.
    int more = 0;
    while (more < 2 && grow()) ++more;
    --coming_;
    if (more) {
        lock.unlock();
        for (int i = 0; i < more; ++i) start_thread();
        lock.lock();
    }
    while (true) {
        while (jobs_.empty() && !stopping_) {
            Sleeper me;
            sleepers_.push_back(&me);
            ++idle_;
            bool timed_out = !me.cv.wait_for(lock, idle_retire_, [&] { return me.woken; });
            --idle_;
            if (!me.woken) std::erase(sleepers_, &me);
            if (timed_out && jobs_.empty() && !stopping_ && threads_.size() > kept_threads_) {
                auto self = std::find_if(threads_.begin(), threads_.end(),
                                         [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
                if (self != threads_.end()) {
                    finished_.splice(finished_.end(), threads_, self);
                    return;
                }
            }
        }
        if (jobs_.empty()) return;  // stopping, and nothing left to run
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // what the job held goes before the thread waits again
        lock.lock();
    }
}

}  // namespace vexa::service
