// SRTP protect and unprotect rates for a typical video packet size, per
// protection profile.
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "pc/srtp_session.h"

namespace cricket {
namespace {

constexpr int kPayloadSize = 1100;
// Spare bytes behind the payload, because protecting appends the authentication tag in place. The
// tags of the two profiles measured here take 10 and 16 bytes.
constexpr int kTagRoom = 32;

// Key and salt lie in one buffer whose length depends on the profile: 16 + 14 = 30 bytes for
// AES-CM with SHA1-80, 16 + 12 = 28 for AES-128-GCM.
std::vector<uint8_t> KeyFor(int suite) {
  int key = 0;
  int salt = 0;
  GetSrtpKeyAndSaltLengths(suite, &key, &salt);
  return std::vector<uint8_t>(key + salt, 0x42);
}

// Fills the first 12 bytes of packet, which must have that room. The sequence number is
// big-endian, so 0x1234 becomes 0x12, 0x34; the fixed SSRC keeps all packets in one stream.
void WriteHeader(uint8_t* packet, uint16_t seq) {
  const uint8_t header[12] = {0x80,
                              96,
                              static_cast<uint8_t>(seq >> 8),
                              static_cast<uint8_t>(seq),
                              0,
                              0,
                              0,
                              1,
                              0x11,
                              0x22,
                              0x33,
                              0x44};
  std::copy(header, header + 12, packet);
}

void BM_SrtpProtect(benchmark::State& state) {
  const int suite = static_cast<int>(state.range(0));
  const std::vector<uint8_t> key = KeyFor(suite);
  SrtpSession sender;
  sender.SetSend(suite, key.data(), key.size());
  std::vector<uint8_t> packet(12 + kPayloadSize + kTagRoom, 0x5A);
  uint16_t seq = 0;
  for (auto _ : state) {
    // Each round needs a new sequence number, since SRTP refuses one already used. seq wraps from
    // 65535 to 0, which SRTP takes as a rollover of the stream. The payload is not reset, so later
    // rounds encrypt earlier output at the same cost.
    WriteHeader(packet.data(), ++seq);
    int length = 0;
    benchmark::DoNotOptimize(sender.ProtectRtp(packet.data(), 12 + kPayloadSize,
                                               static_cast<int>(packet.size()),
                                               &length));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * (12 + kPayloadSize));
}

void BM_SrtpUnprotect(benchmark::State& state) {
  const int suite = static_cast<int>(state.range(0));
  const std::vector<uint8_t> key = KeyFor(suite);
  SrtpSession sender;
  sender.SetSend(suite, key.data(), key.size());
  auto receiver = std::make_unique<SrtpSession>();
  receiver->SetRecv(suite, key.data(), key.size());
  // Protected packets made ahead; each is unprotected once (replay check).
  constexpr int kPackets = 1 << 15;
  // The 32768 packets use sequence numbers 0 to 32767, so no rollover occurs within a pass. At
  // 1144 bytes each they take about 37 MB.
  std::vector<std::vector<uint8_t>> protected_packets(kPackets);
  std::vector<int> lengths(kPackets);
  for (int i = 0; i < kPackets; ++i) {
    protected_packets[i].assign(12 + kPayloadSize + kTagRoom, 0x5A);
    WriteHeader(protected_packets[i].data(), static_cast<uint16_t>(i));
    sender.ProtectRtp(protected_packets[i].data(), 12 + kPayloadSize,
                      static_cast<int>(protected_packets[i].size()),
                      &lengths[i]);
  }
  int index = 0;
  std::vector<uint8_t> work(12 + kPayloadSize + kTagRoom);
  for (auto _ : state) {
    // Once all packets are used, a new session with the same key replaces the receiver, whose
    // replay state would refuse them a second time. The swap is not timed.
    if (index == kPackets) {
      state.PauseTiming();
      receiver = std::make_unique<SrtpSession>();
      receiver->SetRecv(suite, key.data(), key.size());
      index = 0;
      state.ResumeTiming();
    }
    // Unprotecting overwrites its buffer, so it works on a copy and the stored packet stays usable
    // for the next pass. This copy is part of the measured time.
    std::copy(protected_packets[index].begin(), protected_packets[index].end(),
              work.begin());
    int length = 0;
    benchmark::DoNotOptimize(
        receiver->UnprotectRtp(work.data(), lengths[index], &length));
    ++index;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * (12 + kPayloadSize));
}

BENCHMARK(BM_SrtpProtect)
    ->Arg(kSrtpAes128CmSha1_80)
    ->Arg(kSrtpAeadAes128Gcm)
    ->ArgName("profile");
BENCHMARK(BM_SrtpUnprotect)
    ->Arg(kSrtpAes128CmSha1_80)
    ->Arg(kSrtpAeadAes128Gcm)
    ->ArgName("profile");

}  // namespace
}  // namespace cricket

BENCHMARK_MAIN();
