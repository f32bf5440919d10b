#include "http/worker_pool.hpp"

namespace vexa::service {

WorkerPool::WorkerPool(std::size_t max_threads, std::size_t kept_threads, std::chrono::milliseconds idle_retire)
    : max_threads_(max_threads < 1 ? 1 : max_threads), kept_threads_(kept_threads), idle_retire_(idle_retire) {}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::post(std::function<void()> job) {
    std::unique_lock lock(mu_);
    join_finished(lock);
    jobs_.push_back(std::move(job));
    // Every queued job needs a thread of its own: a job must never wait
    // behind a long handler while the pool may still grow.
    if (jobs_.size() > idle_ && threads_.size() < max_threads_ && !stopping_) {
        auto it = threads_.emplace(threads_.end());
        *it = std::thread([this, it] { run(it); });
        return;
    }
    wake_.notify_one();
}

std::size_t WorkerPool::threads() const {
    std::lock_guard lock(mu_);
    return threads_.size();
}

void WorkerPool::shutdown() {
    std::list<std::thread> all;
    {
        std::unique_lock lock(mu_);
        stopping_ = true;
        wake_.notify_all();
    }
    // A thread removes itself from threads_ only while retiring, which stops
    // once stopping_ is set; wait for the list to settle, then join.
    std::unique_lock lock(mu_);
    join_finished(lock);
    all.splice(all.end(), threads_);
    lock.unlock();
    for (auto& t : all)
        if (t.joinable()) t.join();
    lock.lock();
    join_finished(lock);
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

void WorkerPool::run(std::list<std::thread>::iterator self) {
    std::unique_lock lock(mu_);
    while (true) {
        while (jobs_.empty() && !stopping_) {
            ++idle_;
            bool timed_out = wake_.wait_for(lock, idle_retire_) == std::cv_status::timeout;
            --idle_;
            if (timed_out && jobs_.empty() && !stopping_ && threads_.size() > kept_threads_) {
                finished_.splice(finished_.end(), threads_, self);
                return;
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
