/*
 * Encodes and decodes Reed-Solomon FEC for one media stream. EncodeRsFec pads each usable packet
 * of a group to a fixed-size block, computes recovery blocks over them and writes each into one of
 * the coder's own buffers, behind a header and a table of payload lengths. DecodeRsFec takes one
 * received packet at a time, ages out old state, files the packet in groups_ and the caller's
 * sorted list, then rebuilds every group that has enough blocks. Both directions share
 * media_blocks_ as scratch space. Sender and receiver must agree on the block layout and on the
 * order of media and FEC packets, since position selects the code row.
 */
#include "modules/rtp_rtcp/source/rsforward_error_correction.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

#include "modules/cauchy_256/cauchy_256.h"
#include "modules/rtp_rtcp/source/byte_io.h"
#include "modules/rtp_rtcp/source/rsfec_group.h"
#include "modules/rtp_rtcp/source/rsfec_header_reader.h"
#include "modules/rtp_rtcp/source/rsfec_header_writer.h"
#include "rtc_base/checks.h"
#include "rtc_base/logging.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Serves only as the threshold of a warning in EncodeRsFec; a longer packet is not refused on that
// account.
constexpr size_t kMaxMediaPacketSize = kRsFecPacketBufferBytes;
// Room an FEC packet needs beyond a media packet of the same payload.
constexpr size_t kFecOverheadBytes = 88;
constexpr size_t kMaxGroups = 40;
// Sequence numbers repeat after 65536 packets, so 15 s stays short of a full wrap while the stream
// sends fewer than about 4369 packets a second (65536 / 15).
constexpr int64_t kMaxGroupAgeMs = 15000;
// Received media packets that no group has claimed are dropped after as
// long, so that an entry never outlives a wrap of the sequence numbers.
constexpr int64_t kMaxUnclaimedMediaAgeMs = kMaxGroupAgeMs;
// A soft limit: TrimRecoveredList keeps packets that are not yet returned even when that leaves
// the list longer.
constexpr size_t kMaxRecoveredPackets = 200;
constexpr size_t kBigGapCheckListSize = 20;
// The largest distance still treated as the same run of numbers: 46 keeps the state, 47 resets it.
constexpr int kBigGap = 46;
constexpr size_t kStatsLogInterval = 100;
constexpr int kCauchyVersion = 2;

using Packet = RSForwardErrorCorrection::Packet;
using RecoveredPacket = RSForwardErrorCorrection::RecoveredPacket;
using RecoveredPacketList = RSForwardErrorCorrection::RecoveredPacketList;

// Reads bytes 2 and 3 without a length check, so the caller must already know that the packet
// holds an RTP header.
uint16_t ReadSeqNum(const Packet& packet) {
  return ByteReader<uint16_t>::ReadBigEndian(packet.data + 2);
}

// True when `a` is older than `b` in wrap-around sequence order.
bool IsOlder(uint16_t a, uint16_t b) {
  // The subtraction wraps at 16 bits: a = 65535 and b = 0 give 1, so 65535 is older. Two numbers
  // exactly 0x8000 apart are not older in either direction.
  return a != b && static_cast<uint16_t>(b - a) < 0x8000;
}

// The RTP header size of a media packet copy: the recorded one when it
// fits, else parsed from the bytes; 0 when the packet has no valid header.
size_t MediaHeaderLength(const Packet& packet) {
  // The bound keeps the header parse inside the buffer. Callers subtract the result from the
  // packet length, so it must not exceed that length.
  const size_t length = std::min(packet.length, kRsFecPacketBufferBytes);
  if (packet.header_length >= kRsFecRtpHeaderBytes &&
      packet.header_length <= length) {
    return packet.header_length;
  }
  return RsFecRtpHeaderSize(packet.data, length);
}

// Inserts `packet` keeping the list in sequence order, oldest first.
void InsertSorted(std::unique_ptr<RecoveredPacket> packet,
                  RecoveredPacketList* list) {
  // The walk starts at the newest end because packets mostly arrive in order and then need no
  // step. Inserting 65535 into {65534, 0} steps over 0, stops at 65534 and lands between them. An
  // equal number goes after the one already there.
  auto it = list->end();
  while (it != list->begin()) {
    auto previous = std::prev(it);
    if (!IsOlder(packet->seq_num, (*previous)->seq_num))
      break;
    it = previous;
  }
  list->insert(it, std::move(packet));
}

}  // namespace

// Takes 30 percent, rounded down, but raises a single FEC packet to two. Groups of 1 to 3 media
// packets get none, 4 to 7 get 2, 10 get 3 and 20 get 6 (4 * 0.3 = 1.2, cut to 1, raised to 2).
size_t RsFecPacketCount(size_t media_count) {
  // Computed in single precision, as every peer does.
  int count = static_cast<int>(static_cast<float>(media_count) * 0.3f);
  if (count == 1 && media_count != 1)
    count = 2;
  return static_cast<size_t>(count);
}

RSForwardErrorCorrection::Packet::Packet() {
  // Bytes past the written length therefore read as zero instead of indeterminate memory.
  std::memset(data, 0, sizeof(data));
}

RSForwardErrorCorrection::Packet::~Packet() = default;

// The count starts at 0, so a new Packet must go into a scoped_refptr, which brings it to 1,
// before anything releases it.
int32_t RSForwardErrorCorrection::Packet::AddRef() {
  return ++ref_count_;
}

int32_t RSForwardErrorCorrection::Packet::Release() {
  // The count is copied to a local because the object no longer exists after the delete, and the
  // member can't be read for the return value.
  const int32_t count = --ref_count_;
  if (count == 0)
    delete this;
  return count;
}

std::unique_ptr<RSForwardErrorCorrection> RSForwardErrorCorrection::CreateRsFec(
    uint32_t ssrc,
    uint32_t protected_media_ssrc,
    uint16_t initial_fec_seq_num,
    Clock* clock) {
  // The constructor is private, so std::make_unique can't reach it and the object is created with
  // new here.
  return std::unique_ptr<RSForwardErrorCorrection>(new RSForwardErrorCorrection(
      ssrc, protected_media_ssrc, initial_fec_seq_num,
      clock ? clock : Clock::GetRealTimeClock()));
}

RSForwardErrorCorrection::RSForwardErrorCorrection(
    uint32_t ssrc,
    uint32_t protected_media_ssrc,
    uint16_t initial_fec_seq_num,
    Clock* clock)
    : ssrc_(ssrc),
      protected_media_ssrc_(protected_media_ssrc),
      clock_(clock),
      header_reader_(
          std::make_unique<RSFecHeaderReader>(kRsFecMaxMediaPacketsPerGroup,
                                              kRsFecFecBuffers)),
      header_writer_(
          std::make_unique<RSFecHeaderWriter>(kRsFecMaxMediaPacketsPerGroup,
                                              kRsFecFecBuffers)),
      fec_seq_num_(initial_fec_seq_num) {
  cauchy_256_setup(kCauchyVersion);
  // These buffers are allocated once and reused by each encode, which is why the pointers handed
  // out last only until the next call. EncodeRsFec indexes them by FEC packet, so a group of 20
  // media packets needs at least 6.
  for (size_t i = 0; i < kRsFecFecBuffers; ++i)
    generated_fec_packets_.push_back(std::make_unique<GenerateFecPacket>());
}

// Defined here rather than in the header because the unique_ptr members point to types that are
// only forward-declared there, and deleting them needs the complete types.
RSForwardErrorCorrection::~RSForwardErrorCorrection() = default;

// ---------------------------------------------------------------------------
// Encoding.

std::vector<const Packet*> RSForwardErrorCorrection::SelectProtectedPackets(
    const PacketList& media_packets) const {
  // The pointers refer to packets owned by the caller's list and hold only while that list is
  // unchanged. The relative order is kept, since a packet's index becomes its code row.
  std::vector<const Packet*> selected;
  for (const std::unique_ptr<Packet>& packet : media_packets) {
    const size_t header_length = MediaHeaderLength(*packet);
    const size_t payload_length =
        header_length ? packet->length - header_length : 0;
    if (header_length == 0 || payload_length > kRsFecMaxPayloadBytes) {
      // Coding it truncated would hand the peer a wrong packet.
      RTC_LOG(LS_WARNING) << "Media packet " << ReadSeqNum(*packet) << " of "
                          << packet->length << " bytes does not fit a "
                          << kRsFecBlockBytes
                          << "-byte block and is not protected.";
      continue;
    }
    selected.push_back(packet.get());
  }
  return selected;
}

// Works in a fixed order: check the whole group, pick the packets that can be coded, reserve
// sequence numbers, compute the blocks, then finalize the headers. One packet too short for an RTP
// header fails the group, while one too large for a block is only left out. The output list is
// cleared first, so an early return can't leave pointers from the previous call in it.
int RSForwardErrorCorrection::EncodeRsFec(
    const PacketList& media_packets,
    uint8_t protection_factor,
    FecMaskType fec_mask_type,
    std::list<GenerateFecPacket*>* fec_packets) {
  fec_packets->clear();
  const size_t num_media_packets = media_packets.size();
  if (num_media_packets > kRsFecMaxMediaPacketsPerGroup) {
    RTC_LOG(LS_WARNING) << "Can't protect " << num_media_packets
                        << " media packets per frame. Max is "
                        << kRsFecMaxMediaPacketsPerGroup << ".";
    return -1;
  }
  for (const std::unique_ptr<Packet>& packet : media_packets) {
    if (packet->length < kRsFecRtpHeaderBytes) {
      RTC_LOG(LS_WARNING) << "Media packet " << packet->length << " bytes "
                          << "is smaller than RTP header.";
      return -1;
    }
    if (packet->length + kFecOverheadBytes > kMaxMediaPacketSize) {
      RTC_LOG(LS_WARNING) << "Media packet " << packet->length << " bytes "
                          << "with overhead is larger than "
                          << kMaxMediaPacketSize << " bytes.";
    }
    if (packet->length > kRsFecBlockBytes) {
      RTC_LOG(LS_WARNING) << "Media packet " << packet->length << " bytes "
                          << " large than " << kRsFecBlockBytes;
    }
  }

  const std::vector<const Packet*> protected_packets =
      SelectProtectedPackets(media_packets);
  // The count follows the packets really protected, not those passed in. With 10 media packets of
  // which one is skipped, 9 remain and yield 2 FEC packets instead of 3.
  const size_t num_fec_packets = RsFecPacketCount(protected_packets.size());
  if (num_fec_packets == 0)
    return 0;

  // The numbers wrap at 16 bits: a base of 65534 with 3 packets gives 65534, 65535 and 0, and the
  // next group starts at 1. All packets of a group share this base in their headers, which is how
  // the receiver brings them together.
  const uint16_t fec_base = fec_seq_num_;
  for (size_t i = 0; i < num_fec_packets; ++i) {
    GenerateFecPacket* fec_packet = generated_fec_packets_[i].get();
    std::memset(fec_packet->data, 0, sizeof(fec_packet->data));
    fec_packet->length = 0;
    fec_packet->seq_num = static_cast<uint16_t>(fec_base + i);
    fec_packets->push_back(fec_packet);
  }
  fec_seq_num_ = static_cast<uint16_t>(fec_base + num_fec_packets);

  // This must run before the headers are finalized: it sets each packet's length and fills the
  // part behind the header, leaving the header bytes at zero.
  ComputeRecoveryBlocks(protected_packets, num_fec_packets);
  for (GenerateFecPacket* fec_packet : *fec_packets) {
    if (!header_writer_->FinalizeFecHeader(protected_packets, num_fec_packets,
                                           fec_base, fec_packet)) {
      fec_packets->clear();
      return -1;
    }
  }

  total_fec_packets_ += num_fec_packets;
  if (total_fec_packets_ % kStatsLogInterval == 0) {
    RTC_LOG(LS_INFO) << "rsfec encode stats:"
                     << " current media num:" << protected_packets.size()
                     << ",fec num:" << num_fec_packets
                     << ",total:" << total_fec_packets_;
  }
  return 0;
}

// Fills the first num_fec_packets buffers of generated_fec_packets_. Each payload is the header,
// two bytes of payload length per media packet and one recovery block, so with 10 media packets
// the block starts 20 bytes after the header. CreateGroup computes the same start on the receiving
// side.
void RSForwardErrorCorrection::ComputeRecoveryBlocks(
    const std::vector<const Packet*>& media_packets,
    size_t num_fec_packets) {
  const size_t k = media_packets.size();
  const size_t header_size = RSFecHeaderWriter::HeaderSize(media_packets);
  // Each block is built apart from its packet, so a long RTP header or stale
  // bytes after the payload never reach the code: the block is the
  // pseudo-header, the payload and zeros on both sides.
  media_blocks_.resize(k * kRsFecBlockBytes);
  recovery_blocks_.resize(num_fec_packets * kRsFecBlockBytes);
  std::vector<const uint8_t*> blocks(k);
  std::vector<uint16_t> payload_lengths(k);
  for (size_t j = 0; j < k; ++j) {
    const Packet& packet = *media_packets[j];
    const size_t header_length = MediaHeaderLength(packet);
    // The header length can't exceed the packet length here, because SelectProtectedPackets
    // dropped packets without a valid header and those with an oversized payload.
    payload_lengths[j] = static_cast<uint16_t>(packet.length - header_length);
    uint8_t* block = &media_blocks_[j * kRsFecBlockBytes];
    RsFecBuildMediaBlock(packet.data, header_length, payload_lengths[j],
                         /*timestamp_offset=*/0,
                         ByteReader<uint32_t>::ReadBigEndian(packet.data + 8),
                         block);
    blocks[j] = block;
  }
  const int result = cauchy_256_encode(
      static_cast<int>(k), static_cast<int>(num_fec_packets), blocks.data(),
      recovery_blocks_.data(), static_cast<int>(kRsFecBlockBytes));
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "cauchy_256_encode fail " << result << " media " << k
                      << " fec " << num_fec_packets << " block "
                      << kRsFecBlockBytes;
  }
  // Recovery block i goes into the packet numbered fec_base + i. The decoder depends on this
  // pairing when it gives the FEC packet at position i the code row k + i.
  for (size_t i = 0; i < num_fec_packets; ++i) {
    GenerateFecPacket* fec_packet = generated_fec_packets_[i].get();
    uint8_t* lengths = fec_packet->data + header_size;
    // The blocks are zero-padded to one size, so the true lengths have to travel separately. Each
    // FEC packet carries the full table, and whichever arrives first is enough to set up the
    // group.
    for (size_t j = 0; j < k; ++j)
      ByteWriter<uint16_t>::WriteBigEndian(lengths + 2 * j, payload_lengths[j]);
    std::memcpy(lengths + 2 * k, &recovery_blocks_[i * kRsFecBlockBytes],
                kRsFecBlockBytes);
    fec_packet->length = header_size + 2 * k + kRsFecBlockBytes;
  }
}

// ---------------------------------------------------------------------------
// Decoding.

void RSForwardErrorCorrection::DecodeRsFec(
    const ReceivedPacket& received_packet,
    RecoveredPacketList* recovered_packets) {
  RTC_DCHECK(recovered_packets);
  if (decoding_stopped_ || !received_packet.pkt)
    return;
  const int64_t start_ms = clock_->TimeInMilliseconds();

  if (recovered_packets->size() == kBigGapCheckListSize &&
      recovered_packets->back()->ssrc == received_packet.ssrc) {
    const uint16_t last = recovered_packets->back()->seq_num;
    // Takes the shorter way round the 16-bit circle, so late and early packets count alike. With
    // last = 65530 and a new number of 5 the two differences are 11 and 65525, and the distance is
    // 11.
    const int distance =
        std::min(static_cast<uint16_t>(received_packet.seq_num - last),
                 static_cast<uint16_t>(last - received_packet.seq_num));
    if (distance > kBigGap) {
      RTC_LOG(LS_INFO) << "Big gap in media sequence numbers:" << distance
                       << " No need to keep the old packets in the FEC "
                          "buffers, thus resetting them.";
      ResetState(recovered_packets);
    }
  }

  InsertPacket(received_packet, recovered_packets, start_ms);
  AttemptRecovery(recovered_packets, start_ms);

  const int64_t end_ms = clock_->TimeInMilliseconds();
  if (cost_monitor_.OnDecodeCost(end_ms, end_ms - start_ms)) {
    decoding_stopped_ = true;
    RTC_LOG(LS_WARNING) << "Stop decode for cost too much time !";
  }
}

// Groups go together with the old media packets, because after a jump the same sequence numbers
// could come to mean other packets. The payload type already learned is kept.
void RSForwardErrorCorrection::ResetState(
    RecoveredPacketList* recovered_packets) {
  // Rebuilt packets not yet handed on stay: they belong to the caller.
  recovered_packets->remove_if(
      [](const std::unique_ptr<RecoveredPacket>& packet) {
        return packet->returned;
      });
  groups_.clear();
}

void RSForwardErrorCorrection::InsertPacket(
    const ReceivedPacket& received_packet,
    RecoveredPacketList* recovered_packets,
    int64_t now_ms) {
  // Expiry comes first so that the new packet isn't matched against stale entries carrying the
  // same sequence number.
  DropExpired(recovered_packets, now_ms);
  if (received_packet.is_fec)
    UpdateFecGroups(received_packet, recovered_packets, now_ms);
  else
    InsertMediaPacket(received_packet, recovered_packets, now_ms);
  TrimRecoveredList(recovered_packets);
}

void RSForwardErrorCorrection::DropExpired(
    RecoveredPacketList* recovered_packets,
    int64_t now_ms) {
  // An expired group is emptied but stays in the list; AttemptRecovery erases it later as a group
  // with nothing missing. The check for remaining entries keeps an already emptied group from
  // being logged again.
  for (const std::unique_ptr<RsFecGroup>& group : groups_) {
    const int64_t age_ms = now_ms - group->created_ms;
    if (age_ms > kMaxGroupAgeMs &&
        (!group->media.empty() || !group->fec.empty())) {
      RTC_LOG(LS_WARNING) << "Drop fec protect media base " << group->media_base
                          << " for too old " << age_ms;
      group->media.clear();
      group->fec.clear();
    }
  }
  recovered_packets->remove_if(
      [now_ms](const std::unique_ptr<RecoveredPacket>& packet) {
        return !packet->was_recovered && !packet->claimed &&
               now_ms - packet->insert_time_ms > kMaxUnclaimedMediaAgeMs;
      });
}

void RSForwardErrorCorrection::TrimRecoveredList(
    RecoveredPacketList* recovered_packets) const {
  // Oldest first, but never a rebuilt packet the caller has not had yet.
  auto it = recovered_packets->begin();
  while (recovered_packets->size() > kMaxRecoveredPackets &&
         it != recovered_packets->end()) {
    if ((*it)->returned)
      it = recovered_packets->erase(it);
    else
      ++it;
  }
}

// Files a received media packet in the sorted list and in every group that waits for its number.
// Packets that are malformed or too long for the buffer are ignored, and so is a number already in
// the list, whether received or rebuilt.
void RSForwardErrorCorrection::InsertMediaPacket(
    const ReceivedPacket& received_packet,
    RecoveredPacketList* recovered_packets,
    int64_t now_ms) {
  const Packet& packet = *received_packet.pkt;
  if (packet.length < kRsFecRtpHeaderBytes ||
      packet.length > kRsFecPacketBufferBytes ||
      MediaHeaderLength(packet) == 0) {
    return;
  }
  for (const std::unique_ptr<RecoveredPacket>& entry : *recovered_packets) {
    if (entry->seq_num == received_packet.seq_num)
      return;
  }
  // Learned from the first accepted media packet and given to all rebuilt ones. The mask removes
  // the marker bit, which shares this byte.
  if (media_payload_type_ == 0)
    media_payload_type_ = packet.data[1] & kRtpPayloadTypeMask;

  auto entry = std::make_unique<RecoveredPacket>();
  entry->ssrc = received_packet.ssrc;
  entry->seq_num = received_packet.seq_num;
  entry->was_recovered = false;
  // The caller already has a received packet, so it counts as returned and may be trimmed or
  // reset, unlike a rebuilt one.
  entry->returned = true;
  entry->claimed = false;
  entry->insert_time_ms = now_ms;
  entry->pkt = received_packet.pkt;
  for (const std::unique_ptr<RsFecGroup>& group : groups_) {
    for (RsFecGroup::MediaEntry& media : group->media) {
      if (media.seq_num == received_packet.seq_num && !media.pkt) {
        media.pkt = received_packet.pkt;
        entry->claimed = true;
      }
    }
  }
  InsertSorted(std::move(entry), recovered_packets);
}

// Lays out empty slots for all media and FEC packets the header names, in code row order. Offsets
// are added modulo 65536: a media base of 65535 with offset 2 means packet 1.
std::unique_ptr<RsFecGroup> RSForwardErrorCorrection::CreateGroup(
    const RsFecHeader& header,
    uint32_t fec_ssrc,
    int64_t now_ms) const {
  auto group = std::make_unique<RsFecGroup>();
  group->timestamp_offset = header.timestamp_offset;
  group->protected_ssrc = header.protected_ssrc;
  group->media_base = header.media_base;
  group->media_mask_size = header.media_mask_size;
  group->fec_base = header.fec_base;
  group->fec_mask = header.fec_mask;
  group->created_ms = now_ms;
  for (size_t i = 0; i < header.media_offsets.size(); ++i) {
    RsFecGroup::MediaEntry media;
    media.ssrc = protected_media_ssrc_;
    media.seq_num =
        static_cast<uint16_t>(header.media_base + header.media_offsets[i]);
    media.payload_length = header.payload_lengths[i];
    group->media.push_back(std::move(media));
  }
  // Bit i of the mask stands for FEC number fec_base + i, lowest bit first. A mask of binary 111
  // with base 100 creates slots for 100, 101 and 102.
  for (size_t index = 0; index < kRsFecMaxAddressableFec; ++index) {
    if (!(header.fec_mask & (1 << index)))
      continue;
    RsFecGroup::FecEntry fec;
    fec.ssrc = fec_ssrc;
    fec.seq_num = static_cast<uint16_t>(header.fec_base + index);
    group->fec.push_back(std::move(fec));
  }
  group->fec_header_size = header.header_size + 2 * group->media.size();
  return group;
}

// Finds or creates the group of a received FEC packet and stores the packet in its slot. A number
// without a slot is not stored, and a duplicate leaves the first copy in place.
void RSForwardErrorCorrection::UpdateFecGroups(
    const ReceivedPacket& received_packet,
    RecoveredPacketList* recovered_packets,
    int64_t now_ms) {
  RsFecHeader header;
  if (!header_reader_->ReadFecHeader(*received_packet.pkt, &header))
    return;

  // Its recovery would combine our packets of the same sequence numbers
  // into a packet that passes the SSRC check yet is garbage.
  if (header.protected_ssrc != protected_media_ssrc_) {
    RTC_LOG(LS_WARNING) << "Discarding RSFEC packet protecting SSRC "
                        << header.protected_ssrc << ", not "
                        << protected_media_ssrc_ << ".";
    return;
  }

  RsFecGroup* group = nullptr;
  for (const std::unique_ptr<RsFecGroup>& candidate : groups_) {
    if (candidate->Covers(header.fec_base, header.protected_ssrc,
                          header.media_base)) {
      group = candidate.get();
      break;
    }
  }
  const bool new_group = group == nullptr;
  if (new_group) {
    groups_.push_back(CreateGroup(header, received_packet.ssrc, now_ms));
    group = groups_.back().get();
  } else if (group->media.size() != header.media_offsets.size()) {
    // Every FEC packet of a group carries the same header; a block coded
    // over other media packets would rebuild garbage.
    RTC_LOG(LS_WARNING) << "Discarding RSFEC packet of group "
                        << header.fec_base << " listing "
                        << header.media_offsets.size()
                        << " media packets, the group has "
                        << group->media.size() << ".";
    return;
  }

  for (RsFecGroup::FecEntry& fec : group->fec) {
    if (fec.seq_num == received_packet.seq_num) {
      if (!fec.pkt)
        fec.pkt = received_packet.pkt;
      break;
    }
  }

  // Only a new group has to search the list for media that came before it; for an existing group,
  // InsertMediaPacket fills the slots as packets arrive. Rebuilt entries are passed over, so a
  // slot holds only packets that were received.
  if (new_group) {
    for (RsFecGroup::MediaEntry& media : group->media) {
      for (const std::unique_ptr<RecoveredPacket>& entry : *recovered_packets) {
        if (!entry->was_recovered && entry->seq_num == media.seq_num) {
          media.pkt = entry->pkt;
          entry->claimed = true;
          break;
        }
      }
    }
  }

  // At most one group is added per call, so removing one restores the limit. The oldest is at the
  // front, and the new group at the back stays.
  if (groups_.size() > kMaxGroups) {
    RTC_LOG(LS_WARNING) << "fec group " << groups_.size() << " reach max "
                        << kMaxGroups;
    groups_.pop_front();
  }
}

// Erases complete groups, keeps those still short of blocks and tries the rest once. A group with
// 10 media and 3 FEC packets can lose up to 3 media packets, provided as many FEC packets have
// arrived. A group is erased after its attempt even if decoding fails. Rebuilt packets are not put
// into other groups, so one pass is enough.
void RSForwardErrorCorrection::AttemptRecovery(
    RecoveredPacketList* recovered_packets,
    int64_t now_ms) {
  for (auto it = groups_.begin(); it != groups_.end();) {
    const RsFecGroup& group = **it;
    const size_t missing = group.MissingMediaCount();
    if (missing == 0) {
      it = groups_.erase(it);
      continue;
    }
    // A group with enough FEC packets still waits while no media packet has been seen, because
    // RebuildMediaPacket would have no payload type to write.
    if (media_payload_type_ == 0 || group.ReceivedFecCount() < missing) {
      ++it;
      continue;
    }
    RecoverGroup(group, recovered_packets, now_ms);
    it = groups_.erase(it);
  }
}

// Gathers exactly k blocks, lets the Cauchy decoder overwrite the recovery blocks with the lost
// media blocks, and turns those into packets. With k = 5, two FEC packets and media 1 and 3 lost,
// the input rows are 0, 2, 4, 5, 6; afterwards the last two blocks hold media rows 1 and 3.
void RSForwardErrorCorrection::RecoverGroup(
    const RsFecGroup& group,
    RecoveredPacketList* recovered_packets,
    int64_t now_ms) {
  const size_t k = group.media.size();
  const size_t m = group.fec.size();
  const size_t missing = group.MissingMediaCount();
  // Received blocks first, then recovery blocks, so the blocks that come
  // back rebuilt end the array.
  media_blocks_.assign(k * kRsFecBlockBytes, 0);
  std::vector<CauchyBlock> blocks;
  blocks.reserve(k);
  for (size_t j = 0; j < k; ++j) {
    const RsFecGroup::MediaEntry& media = group.media[j];
    if (!media.pkt)
      continue;
    const Packet& packet = *media.pkt;
    const size_t header_length = MediaHeaderLength(packet);
    // Only the listed payload goes into the block; received padding after
    // it does not.
    const size_t payload_length =
        std::min<size_t>(media.payload_length, packet.length - header_length);
    uint8_t* block = &media_blocks_[blocks.size() * kRsFecBlockBytes];
    RsFecBuildMediaBlock(packet.data, header_length, payload_length,
                         group.timestamp_offset, group.protected_ssrc, block);
    blocks.push_back({block, static_cast<uint8_t>(j)});
  }
  // The row comes from the slot index t, not from how many FEC packets arrived. If the first is
  // lost, the second still gets row k + 1, as it was encoded. The loop stops at k blocks, so
  // surplus FEC packets stay unused.
  for (size_t t = 0; t < m && blocks.size() < k; ++t) {
    const RsFecGroup::FecEntry& fec = group.fec[t];
    if (!fec.pkt)
      continue;
    // A short payload reads as zero-filled; nothing past it is read.
    const size_t length = std::min(fec.pkt->length, kRsFecPacketBufferBytes);
    const size_t available =
        length > group.fec_header_size
            ? std::min(length - group.fec_header_size, kRsFecBlockBytes)
            : 0;
    uint8_t* block = &media_blocks_[blocks.size() * kRsFecBlockBytes];
    std::memcpy(block, fec.pkt->data + group.fec_header_size, available);
    blocks.push_back({block, static_cast<uint8_t>(k + t)});
  }
  // The decoder is told to expect k blocks, so a shorter array must not reach it.
  if (blocks.size() != k)
    return;

  // Saved for the log below only, since the decoder replaces the row numbers in place.
  std::vector<uint8_t> rows_before;
  for (const CauchyBlock& block : blocks)
    rows_before.push_back(block.row);

  const int result =
      cauchy_256_recover(static_cast<int>(k), static_cast<int>(m),
                         blocks.data(), static_cast<int>(kRsFecBlockBytes));
  if (result != 0) {
    RTC_LOG(LS_WARNING) << "rs decode failed " << result << "!";
    return;
  }

  // The rebuilt blocks fill the last `missing` places, and this walks them from the end.
  // InsertSorted restores sequence order, so the order of the walk doesn't matter.
  for (size_t c = 0; c < missing; ++c) {
    const CauchyBlock& block = blocks[k - 1 - c];
    rtc::scoped_refptr<Packet> packet(new Packet());
    std::memcpy(packet->data, block.data, kRsFecBlockBytes);
    if (!RebuildMediaPacket(group, block.data, block.row, packet.get()))
      continue;
    auto entry = std::make_unique<RecoveredPacket>();
    entry->ssrc = protected_media_ssrc_;
    entry->seq_num = ReadSeqNum(*packet);
    entry->was_recovered = true;
    // Marks the packet as not yet handed on, which keeps TrimRecoveredList and ResetState from
    // dropping it before the caller takes it.
    entry->returned = false;
    entry->claimed = false;
    entry->insert_time_ms = now_ms;
    entry->pkt = packet;
    InsertSorted(std::move(entry), recovered_packets);
    ++total_recovered_;
    TrimRecoveredList(recovered_packets);
    if (total_recovered_ % kStatsLogInterval == 0) {
      std::ostringstream before, after;
      for (uint8_t row : rows_before)
        before << " row " << static_cast<int>(row);
      for (const CauchyBlock& b : blocks)
        after << " row " << static_cast<int>(b.row);
      RTC_LOG(LS_INFO) << "rsfec decode stats:"
                       << " current media num:" << k << ",fec num:" << m
                       << ",recovery:"
                       << " before decode [" << before.str()
                       << " ] after decode [" << after.str()
                       << "], total recovery: " << total_recovered_
                       << "; total group: " << groups_.size()
                       << " total cache pkt: " << recovered_packets->size();
    }
  }
}

// Expects `packet` to hold a copy of the block already and rewrites only the header around the
// payload. The sequence number and length come from the group, because the block is padded and its
// header is not the original one.
bool RSForwardErrorCorrection::RebuildMediaPacket(const RsFecGroup& group,
                                                  const uint8_t* block,
                                                  int row,
                                                  Packet* packet) const {
  uint16_t seq_num = 0;
  size_t payload_length = 0;
  if (row >= 0 && static_cast<size_t>(row) < group.media.size()) {
    seq_num = group.media[row].seq_num;
    payload_length = group.media[row].payload_length;
  } else {
    RTC_LOG(LS_ERROR) << "Get sequence by row " << row << " failed!";
  }
  // The SSRC is part of the coded block, so it comes back through the decoder too. A different
  // value shows that the block was rebuilt wrongly, and the packet is dropped.
  const uint32_t block_ssrc = ByteReader<uint32_t>::ReadBigEndian(block + 8);
  if (block_ssrc != group.protected_ssrc) {
    RTC_LOG(LS_ERROR) << "validate ssrc fail " << block_ssrc << "vs"
                      << group.protected_ssrc;
    return false;
  }
  // The length was read from a received FEC header, so it is checked before it becomes the
  // packet's length.
  if (payload_length > kRsFecMaxPayloadBytes)
    return false;

  uint8_t* data = packet->data;
  // A plain 12-byte header: the CSRC list and header extension were not
  // coded, and the payload carries no padding.
  data[0] &= ~(kRtpExtensionBit | kRtpPaddingBit | kRtpCsrcCountMask);
  data[1] = (block[1] & kRtpMarkerBit) | media_payload_type_;
  ByteWriter<uint16_t>::WriteBigEndian(data + 2, seq_num);
  // RecoverGroup built the received blocks with this offset, so it is taken off again here. The
  // arithmetic wraps at 32 bits: a block value of 500 with an offset of 1000 gives 4294966796.
  ByteWriter<uint32_t>::WriteBigEndian(
      data + 4,
      ByteReader<uint32_t>::ReadBigEndian(block + 4) - group.timestamp_offset);
  ByteWriter<uint32_t>::WriteBigEndian(data + 8, protected_media_ssrc_);
  packet->length = kRsFecRtpHeaderBytes + payload_length;
  packet->header_length = kRsFecRtpHeaderBytes;
  return true;
}

}  // namespace webrtc
