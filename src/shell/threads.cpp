/*
 * Starts POSIX threads with a name and stack size, and either detaches or joins them. Both public
 * functions go through start_thread, which hands name and body to the new thread in a heap record
 * that thread_entry frees. Errors cover only the start; nothing the body does is reported back.
 */
#include "shell/threads.hpp"

#include <pthread.h>
#include <memory>

namespace vexa::shell {

namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* thread_entry(void* raw) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    // The kernel's limit is 16 bytes with the closing null, and a longer name would be refused
    // outright, not cut. So "context-builder-1" becomes "context-builder". A failure to set the
    // name is ignored.
    if (!start->name.empty()) (void)::pthread_setname_np(::pthread_self(), start->name.substr(0, 15).c_str());
    start->body();
    return nullptr;
}

Result<pthread_t> start_thread(const std::string& name, std::size_t stack_size, std::function<void()> body) {
    pthread_attr_t attr;
    if (int err = ::pthread_attr_init(&attr); err != 0) return fail(os_error("pthread_attr_init", err));
    if (stack_size != 0) {
        if (int err = ::pthread_attr_setstacksize(&attr, stack_size); err != 0) {
            ::pthread_attr_destroy(&attr);
            return fail(os_error("pthread_attr_setstacksize", err));
        }
    }
    auto start = std::make_unique<ThreadStart>(ThreadStart{name, std::move(body)});
    pthread_t thread{};
    // The new thread may run and free the record before this call returns, so after a success the
    // record must not be read here, only released. After a failure no thread took it, and the
    // unique_ptr frees it.
    const int err = ::pthread_create(&thread, &attr, thread_entry, start.get());
    ::pthread_attr_destroy(&attr);
    if (err != 0) return fail(os_error("pthread_create", err));
    (void)start.release();  // the thread owns it now
    return thread;
}

}  // namespace

Result<void> spawn_detached_thread(const std::string& name, std::size_t stack_size, std::function<void()> body) {
    VEXA_ASSIGN_OR_RETURN(pthread_t thread, start_thread(name, stack_size, std::move(body)));
    (void)::pthread_detach(thread);
    return ok();
}

Result<void> run_on_joined_thread(const std::string& name, std::size_t stack_size, std::function<void()> body) {
    // The caller blocks until the body has returned, so the body may refer to the caller's locals;
    // a detached body may not count on that.
    VEXA_ASSIGN_OR_RETURN(pthread_t thread, start_thread(name, stack_size, std::move(body)));
    (void)::pthread_join(thread, nullptr);
    return ok();
}

}  // namespace vexa::shell
