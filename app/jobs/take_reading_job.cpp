/*
 * Loads one take on a worker thread that the frame loop polls; the release store and acquire load
 * publish the job's fields to the loop.
 */
#include "app/jobs/take_reading_job.h"

#include "takes/take_loading.h"

namespace telvane {

void StartTakeReading(TakeReadingJob& job, const std::string& path) {
  job.Path = path;
  job.Finished = false;
  job.Worker = std::thread([&job] {
    job.Outcome = LoadTakeInto(job.Path, job.Read, job.Info, &job.Timing, &job.Devices);
    job.Finished.store(true, std::memory_order_release);
  });
}

bool TakeReadingFinished(TakeReadingJob& job) {
  if (!job.Finished.load(std::memory_order_acquire)) return false;
  // Leaves Worker unjoinable, so the job may start another reading.
  if (job.Worker.joinable()) job.Worker.join();
  return true;
}

}  // namespace telvane
