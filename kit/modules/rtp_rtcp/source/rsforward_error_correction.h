#ifndef MODULES_RTP_RTCP_SOURCE_RSFORWARD_ERROR_CORRECTION_H_
#define MODULES_RTP_RTCP_SOURCE_RSFORWARD_ERROR_CORRECTION_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "api/scoped_refptr.h"
#include "modules/include/module_fec_types.h"
#include "modules/rtp_rtcp/source/rsfec_decode_cost_monitor.h"
#include "modules/rtp_rtcp/source/rsfec_format.h"

namespace webrtc {

class Clock;
class RSFecHeaderReader;
class RSFecHeaderWriter;
struct RsFecGroup;
struct RsFecHeader;

// FEC packets sent for a group of `media_count` media packets.
size_t RsFecPacketCount(size_t media_count);

// The coder of the Reed-Solomon FEC payload "rsfec-01": turns groups of up
// to 20 consecutive media packets of one stream into FEC payloads, and
// rebuilds lost media packets from received ones. Not thread-safe: each
// coder is used by one thread (the video send path, or the thread that
// delivers received packets).
class RSForwardErrorCorrection {
 public:
  // A packet buffer. The count is a plain integer: a packet never leaves
  // its coder's thread.
  class Packet {
   public:
    Packet();
    virtual ~Packet();
    virtual int32_t AddRef();
    virtual int32_t Release();

    size_t length = 0;
    // The RTP header size of a copy of a media packet; 0 for FEC payloads.
    uint32_t header_length = 0;
    uint8_t data[kRsFecPacketBufferBytes];

   private:
    int32_t ref_count_ = 0;
  };

  class GenerateFecPacket : public Packet {
   public:
    // The FEC counter value, sent as the FEC packet's RTP sequence number.
    uint16_t seq_num = 0;
  };

  struct ReceivedPacket {
    uint32_t ssrc = 0;
    uint16_t seq_num = 0;
    bool is_fec = false;
    rtc::scoped_refptr<Packet> pkt;
  };

  struct RecoveredPacket {
    uint32_t ssrc = 0;
    uint16_t seq_num = 0;
    // True for a packet rebuilt by the decoder.
    bool was_recovered = false;
    // True once handed on; received media packets start out returned.
    bool returned = false;
    // True once a group holds this media packet.
    bool claimed = false;
    // When the decoder took the packet in, for ageing out unclaimed ones.
    int64_t insert_time_ms = 0;
    rtc::scoped_refptr<Packet> pkt;
  };

  using PacketList = std::list<std::unique_ptr<Packet>>;
  using RecoveredPacketList = std::list<std::unique_ptr<RecoveredPacket>>;

  // `clock` (not owned) times group ages and decode cost; null means the
  // real-time clock.
  static std::unique_ptr<RSForwardErrorCorrection> CreateRsFec(
      uint32_t ssrc,
      uint32_t protected_media_ssrc,
      uint16_t initial_fec_seq_num,
      Clock* clock = nullptr);

  RSForwardErrorCorrection(const RSForwardErrorCorrection&) = delete;
  RSForwardErrorCorrection& operator=(const RSForwardErrorCorrection&) = delete;
  ~RSForwardErrorCorrection();

  // Encodes one group. `fec_packets` receives pointers to the coder's own
  // buffers, valid until the next call. The protection factor and mask type
  // do not change the result. 0 on success (possibly with no FEC packet),
  // -1 on failure with `fec_packets` empty.
  int EncodeRsFec(const PacketList& media_packets,
                  uint8_t protection_factor,
                  FecMaskType fec_mask_type,
                  std::list<GenerateFecPacket*>* fec_packets);

  // Takes one received packet of the protected stream or of the FEC stream
  // and appends every media packet it lets the coder rebuild to
  // `recovered_packets`. The caller removes claimed entries and hands on and
  // removes rebuilt ones.
  void DecodeRsFec(const ReceivedPacket& received_packet,
                   RecoveredPacketList* recovered_packets);

  uint32_t ssrc() const { return ssrc_; }
  uint32_t protected_media_ssrc() const { return protected_media_ssrc_; }
  // The FEC counter value the next FEC packet gets.
  uint16_t next_fec_seq_num() const { return fec_seq_num_; }
  size_t total_fec_packets() const { return total_fec_packets_; }
  size_t total_recovered_packets() const { return total_recovered_; }
  bool decoding_stopped() const { return decoding_stopped_; }
  size_t group_count() const { return groups_.size(); }

 private:
  RSForwardErrorCorrection(uint32_t ssrc,
                           uint32_t protected_media_ssrc,
                           uint16_t initial_fec_seq_num,
                           Clock* clock);

  // Encoding.
  std::vector<const Packet*> SelectProtectedPackets(
      const PacketList& media_packets) const;
  void ComputeRecoveryBlocks(const std::vector<const Packet*>& media_packets,
                             size_t num_fec_packets);

  // Decoding.
  void ResetState(RecoveredPacketList* recovered_packets);
  void InsertPacket(const ReceivedPacket& received_packet,
                    RecoveredPacketList* recovered_packets,
                    int64_t now_ms);
  void DropExpired(RecoveredPacketList* recovered_packets, int64_t now_ms);
  void InsertMediaPacket(const ReceivedPacket& received_packet,
                         RecoveredPacketList* recovered_packets,
                         int64_t now_ms);
  void UpdateFecGroups(const ReceivedPacket& received_packet,
                       RecoveredPacketList* recovered_packets,
                       int64_t now_ms);
  std::unique_ptr<RsFecGroup> CreateGroup(const RsFecHeader& header,
                                          uint32_t fec_ssrc,
                                          int64_t now_ms) const;
  void AttemptRecovery(RecoveredPacketList* recovered_packets, int64_t now_ms);
  void RecoverGroup(const RsFecGroup& group,
                    RecoveredPacketList* recovered_packets,
                    int64_t now_ms);
  bool RebuildMediaPacket(const RsFecGroup& group,
                          const uint8_t* block,
                          int row,
                          Packet* packet) const;
  void TrimRecoveredList(RecoveredPacketList* recovered_packets) const;

  const uint32_t ssrc_;
  const uint32_t protected_media_ssrc_;
  Clock* const clock_;
  const std::unique_ptr<RSFecHeaderReader> header_reader_;
  const std::unique_ptr<RSFecHeaderWriter> header_writer_;

  std::vector<std::unique_ptr<GenerateFecPacket>> generated_fec_packets_;
  uint16_t fec_seq_num_;
  size_t total_fec_packets_ = 0;
  // The code blocks of one encode or recovery.
  std::vector<uint8_t> media_blocks_;
  std::vector<uint8_t> recovery_blocks_;

  uint8_t media_payload_type_ = 0;  // 0 until the first media packet.
  std::list<std::unique_ptr<RsFecGroup>> groups_;  // Oldest first.
  size_t total_recovered_ = 0;
  RsFecDecodeCostMonitor cost_monitor_;
  bool decoding_stopped_ = false;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RSFORWARD_ERROR_CORRECTION_H_
