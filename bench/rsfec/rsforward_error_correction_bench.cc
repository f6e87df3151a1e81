// Cost of the RS-FEC coder on whole groups: encoding a group of media
// packets, and the decoder's recovery of a group that lost as many media
// packets as it has FEC packets (the call the decode watchdog times).
#include <cstring>
#include <list>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "modules/rtp_rtcp/source/byte_io.h"
#include "modules/rtp_rtcp/source/rsforward_error_correction.h"
#include "rtc_base/random.h"

namespace webrtc {
namespace {

constexpr uint32_t kFecSsrc = 0x55667788;
constexpr uint32_t kMediaSsrc = 0x11223344;
constexpr size_t kPayloadBytes = 1100;

using Packet = RSForwardErrorCorrection::Packet;

// Builds count RTP packets of one stream: 12-byte headers with sequence numbers rising from 1000,
// one shared timestamp and random payload. The caller's seeded Random makes the bytes the same on
// each run.
RSForwardErrorCorrection::PacketList MediaGroup(int count, Random* random) {
  RSForwardErrorCorrection::PacketList media;
  for (int i = 0; i < count; ++i) {
    auto packet = std::make_unique<Packet>();
    packet->data[0] = 0x80;
    // The marker bit goes on the last packet alone: with count 4, packets 0 to 2 carry 0x60 here
    // and packet 3 carries 0xE0.
    packet->data[1] = 96 | (i + 1 == count ? 0x80 : 0);
    ByteWriter<uint16_t>::WriteBigEndian(packet->data + 2, 1000 + i);
    ByteWriter<uint32_t>::WriteBigEndian(packet->data + 4, 3000);
    ByteWriter<uint32_t>::WriteBigEndian(packet->data + 8, kMediaSsrc);
    for (size_t b = 0; b < kPayloadBytes; ++b)
      packet->data[12 + b] = random->Rand<uint8_t>();
    packet->header_length = 12;
    packet->length = 12 + kPayloadBytes;
    media.push_back(std::move(packet));
  }
  return media;
}

// Wraps a packet the way the decoder takes it. The bytes go into a Packet of their own, so the
// source packet stays as it was, and just the first length bytes are copied.
RSForwardErrorCorrection::ReceivedPacket Received(const Packet& packet,
                                                  uint32_t ssrc,
                                                  uint16_t seq_num,
                                                  bool is_fec) {
  RSForwardErrorCorrection::ReceivedPacket received;
  received.ssrc = ssrc;
  received.seq_num = seq_num;
  received.is_fec = is_fec;
  received.pkt = new Packet();
  std::memcpy(received.pkt->data, packet.data, packet.length);
  received.pkt->length = packet.length;
  received.pkt->header_length = packet.header_length;
  return received;
}

void BM_EncodeGroup(benchmark::State& state) {
  // The group is made before the loop, so the timing covers the coder and not the random payload.
  Random random(1);
  const auto media = MediaGroup(static_cast<int>(state.range(0)), &random);
  auto coder = RSForwardErrorCorrection::CreateRsFec(kFecSsrc, kMediaSsrc, 1);
  std::list<RSForwardErrorCorrection::GenerateFecPacket*> fec;
  for (auto _ : state)
    coder->EncodeRsFec(media, 0, kFecMaskRandom, &fec);
  state.SetItemsProcessed(state.iterations());
}

void BM_RecoverGroup(benchmark::State& state) {
  Random random(2);
  const int count = static_cast<int>(state.range(0));
  const auto media = MediaGroup(count, &random);
  auto encoder = RSForwardErrorCorrection::CreateRsFec(kFecSsrc, kMediaSsrc, 1);
  std::list<RSForwardErrorCorrection::GenerateFecPacket*> fec;
  encoder->EncodeRsFec(media, 0, kFecMaskRandom, &fec);
  std::vector<RSForwardErrorCorrection::ReceivedPacket> fec_packets;
  for (const auto* packet : fec)
    fec_packets.push_back(Received(*packet, kFecSsrc, packet->seq_num, true));
  // One media packet is dropped for each FEC packet, the largest loss the group is meant to
  // repair.
  const size_t lost = fec_packets.size();
  std::vector<RSForwardErrorCorrection::ReceivedPacket> media_packets;
  // Has to equal the first sequence number MediaGroup writes, because the loop numbers packets by
  // counting along the list instead of reading their headers.
  uint16_t seq = 1000;
  for (const auto& packet : media) {
    // The losses are the first packets of the group: with two FEC packets, 1000 and 1001 are left
    // out and delivery begins at 1002.
    if (seq - 1000 >= static_cast<int>(lost))
      media_packets.push_back(Received(*packet, kMediaSsrc, seq, false));
    ++seq;
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Each round needs a new decoder and list; with old ones the packets would already be known
    // and there would be nothing left to recover.
    auto decoder =
        RSForwardErrorCorrection::CreateRsFec(kFecSsrc, kMediaSsrc, 0);
    RSForwardErrorCorrection::RecoveredPacketList list;
    for (const auto& packet : media_packets)
      decoder->DecodeRsFec(packet, &list);
    // Stops one short of the end, so that the FEC packet completing the group is left for the
    // timed call. With two FEC packets just index 0 goes in here.
    for (size_t i = 0; i + 1 < fec_packets.size(); ++i)
      decoder->DecodeRsFec(fec_packets[i], &list);
    state.ResumeTiming();
    // The last FEC packet completes the group: this call rebuilds it.
    decoder->DecodeRsFec(fec_packets.back(), &list);
    benchmark::DoNotOptimize(list.size());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_EncodeGroup)->Arg(4)->Arg(10)->Arg(20);
BENCHMARK(BM_RecoverGroup)->Arg(4)->Arg(10)->Arg(20);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
