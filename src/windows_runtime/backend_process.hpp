// The running backend child: its canonical executable path, its process
// handle, the job that holds its tree, and its id. Releasing the record
// closes the process handle and then the job, which ends the whole tree.
#pragma once

#include <cstdint>
#include <filesystem>

#include "windows_runtime/job.hpp"
#include "windows_runtime/process_handle.hpp"

namespace vexa::windows_runtime {

struct BackendProcess {
    std::filesystem::path executable_path;
    ProcessHandle process;
    JobHandle job;
    std::uint32_t pid = 0;

    BackendProcess() = default;
    BackendProcess(std::filesystem::path path, ProcessHandle handle, JobHandle job_handle, std::uint32_t id)
        : executable_path(std::move(path)), process(std::move(handle)), job(std::move(job_handle)), pid(id) {}
    BackendProcess(BackendProcess&&) noexcept = default;
    BackendProcess& operator=(BackendProcess&& other) noexcept {
        if (this != &other) {
            release();
            executable_path = std::move(other.executable_path);
            process = std::move(other.process);
            job = std::move(other.job);
            pid = other.pid;
        }
        return *this;
    }
    ~BackendProcess() { release(); }

    // The release order: process handle, then the job.
    void release() {
        process.reset();
        job.reset();
    }
};

}  // namespace vexa::windows_runtime
