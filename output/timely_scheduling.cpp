/*
 * Switches the calling thread to SCHED_FIFO at kTimelyPriority, returning false when the system
 * refuses.
 */
#include "output/timely_scheduling.h"

#include <pthread.h>
#include <sched.h>

namespace telvane {

bool RequestTimelyScheduling() {
  sched_param param{};
  param.sched_priority = kTimelyPriority;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace telvane
