// How fast the machine runs a fixed piece of work right now, in the CPU time
// the work takes. On a virtual machine whose host shares its cores, a busy
// host makes the same work cost more CPU time inside the guest (the guest
// does not see the time it was not run), so every CPU figure taken at that
// moment reads higher too. The app benchmark keeps this beside each idle
// window so that a row read on a slow moment shows as one.
#pragma once

namespace bench {

// The CPU time, in ms, of a fixed integer workload of about 50 ms on a quiet
// machine of this kind: the median of five runs on this thread.
double fixed_work_ms();

}  // namespace bench
