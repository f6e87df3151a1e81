#include "modules/pacing/paced_sender.h"

#include <algorithm>
#include <utility>

#include "rtc_base/event.h"
#include "rtc_base/time_utils.h"

namespace webrtc {

namespace {

constexpr int64_t kDefaultTargetBps = 300000;
// The budget never holds more than this much of the rate.
constexpr int64_t kMaxBudgetMs = 30;

}  // namespace

constexpr int64_t PacedSender::kProcessIntervalMs;
constexpr size_t PacedSender::kDefaultMaxQueuedPackets;
constexpr double PacedSender::kPacingFactor;

PacedSender::PacedSender(Transport* transport, size_t max_queued_packets)
    : transport_(transport),
      max_queued_packets_(std::max<size_t>(max_queued_packets, 1)),
      pacing_rate_bps_(static_cast<int64_t>(kDefaultTargetBps * kPacingFactor)),
      queue_(std::make_unique<rtc::TaskQueue>("PacerThread")) {
  queue_->PostTask([this] { ScheduleProcess(); });
}

PacedSender::~PacedSender() {
  // Stopped from the queue itself: no task runs after this one, so none
  // posts again while the queue goes away.
  rtc::Event stopped;
  queue_->PostTask([this, &stopped] {
    stopping_ = true;
    stopped.Set();
  });
  stopped.Wait(rtc::Event::kForever);
  queue_.reset();
}

bool PacedSender::EnqueuePacket(Priority priority,
                                std::vector<uint8_t> packet) {
  const int wanted = static_cast<int>(priority);
  bool was_idle = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queued_packets_ >= max_queued_packets_) {
      const int lowest = LowestQueuedClassLocked();
      ++stats_.packets_dropped;
      if (lowest < wanted)
        return false;
      queues_[lowest].pop_front();
      --queued_packets_;
    }
    was_idle = queued_packets_ == 0;
    queues_[wanted].push_back(std::move(packet));
    ++queued_packets_;
  }
  // The first packet after an idle spell goes out as soon as the budget
  // allows, not at the next interval: waiting for it would add up to an
  // interval to every frame and to every retransmission round.
  if (was_idle) {
    queue_->PostTask([this] {
      if (!stopping_)
        Process();
    });
  }
  return true;
}

void PacedSender::SetTargetBitrate(int64_t target_bps) {
  std::lock_guard<std::mutex> lock(mutex_);
  pacing_rate_bps_ = static_cast<int64_t>(std::max<int64_t>(target_bps, 10000) *
                                          kPacingFactor);
}

PacedSender::Stats PacedSender::GetStats() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Stats stats = stats_;
  stats.queued_packets = queued_packets_;
  stats.pacing_rate_bps = pacing_rate_bps_;
  return stats;
}

void PacedSender::ScheduleProcess() {
  if (stopping_)
    return;
  queue_->PostDelayedTask(
      [this] {
        if (stopping_)
          return;
        Process();
        ScheduleProcess();
      },
      kProcessIntervalMs);
}

void PacedSender::Process() {
  const int64_t now_ms = rtc::TimeMillis();
  std::vector<uint8_t> packet;
  while (true) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!PopNextLocked(now_ms, &packet))
        return;
    }
    // Sent without the lock: the transport may take its time.
    const bool sent =
        transport_->SendRtp(packet.data(), packet.size(), PacketOptions());
    std::lock_guard<std::mutex> lock(mutex_);
    ++(sent ? stats_.packets_sent : stats_.send_failures);
  }
}

bool PacedSender::PopNextLocked(int64_t now_ms, std::vector<uint8_t>* packet) {
  if (last_process_ms_ != now_ms) {
    const int64_t elapsed_ms =
        last_process_ms_ < 0 ? kProcessIntervalMs : now_ms - last_process_ms_;
    last_process_ms_ = now_ms;
    const double bytes_per_ms = pacing_rate_bps_ / 8000.0;
    budget_bytes_ = std::min(budget_bytes_ + bytes_per_ms * elapsed_ms,
                             bytes_per_ms * kMaxBudgetMs);
  }
  for (auto& queue : queues_) {
    if (queue.empty())
      continue;
    // High-priority packets (audio, retransmissions) are small and late
    // ones are worthless: they do not wait for the budget.
    const bool high = &queue == &queues_[0];
    if (!high && budget_bytes_ <= 0)
      return false;
    *packet = std::move(queue.front());
    queue.pop_front();
    --queued_packets_;
    budget_bytes_ -= static_cast<double>(packet->size());
    return true;
  }
  return false;
}

int PacedSender::LowestQueuedClassLocked() const {
  for (int i = 2; i >= 0; --i) {
    if (!queues_[i].empty())
      return i;
  }
  return -1;
}

}  // namespace webrtc
