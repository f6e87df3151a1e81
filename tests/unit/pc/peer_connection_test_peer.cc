/*
 * Turns the asynchronous calls of a peer connection into blocking ones that a test can make in
 * sequence. Each create or set call gets its own reference-counted observer, and the caller waits
 * on that observer's event for at most kWaitMs before reading the result. Connection callbacks go
 * to TestPeer itself, which appends them to lists under one mutex; the getters return copies of
 * those lists. Negotiate chains the blocking calls into a full offer and answer exchange, passing
 * descriptions between the peers as text.
 */
#include "tests/unit/pc/peer_connection_test_peer.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "media/base/remote_video_track_source.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"

namespace webrtc {
namespace test {

// Takes ownership of the raw pointer. As in the other callbacks, the event is set last: the
// waiting thread reads the fields without a lock once Wait returns, so anything written after Set
// could be missed.
void SdpObserver::OnSuccess(SessionDescriptionInterface* desc) {
  desc_.reset(desc);
  ok_ = true;
  thread_ = rtc::Thread::Current();
  done_.Set();
}

void SdpObserver::OnSuccess() {
  ok_ = true;
  thread_ = rtc::Thread::Current();
  done_.Set();
}

void SdpObserver::OnFailure(RTCError error) {
  ok_ = false;
  error_ = error.message();
  thread_ = rtc::Thread::Current();
  done_.Set();
}

// Moves the description out, so a second call returns null.
std::unique_ptr<SessionDescriptionInterface> SdpObserver::TakeDescription() {
  return std::move(desc_);
}

TestPeer::TestPeer(rtc::scoped_refptr<PeerConnectionFactoryInterface> factory)
    : factory_(std::move(factory)) {
  PeerConnectionInterface::RTCConfiguration config;
  config.local_addresses = {"127.0.0.1"};
  pc_ =
      factory_->CreatePeerConnection(config, PeerConnectionDependencies(this));
}

// Closes in the destructor body, while the mutex and the lists still exist. They are declared
// after pc_ and so are destroyed before it, yet the connection's callbacks write to them through
// the observer pointer it was given.
TestPeer::~TestPeer() {
  if (pc_)
    pc_->Close();
}

void TestPeer::AddLocalTracks(const std::string& audio_id,
                              const std::string& video_id) {
  stream = factory_->CreateLocalMediaStream("LocalStream");
  audio_track = factory_->CreateAudioTrack(
      audio_id, factory_->CreateAudioSource(cricket::AudioOptions()).get());
  video_track = factory_->CreateVideoTrack(
      video_id, RemoteVideoTrackSource::Create().get());
  // The stream is handed over while still empty, so the connection has to pick up both tracks from
  // a stream it already holds.
  pc_->AddStream(stream.get());
  stream->AddTrack(audio_track.get());
  stream->AddTrack(video_track.get());
}

std::unique_ptr<SessionDescriptionInterface> TestPeer::CreateOffer(
    const PeerConnectionInterface::RTCOfferAnswerOptions& options) {
  SdpObserverRef observer = MakeSdpObserver();
  pc_->CreateOffer(observer.get(), options);
  // A timeout and a reported failure both come back as null; the error text stays in the observer
  // and is dropped with it.
  if (!observer->Wait() || !observer->ok())
    return nullptr;
  return observer->TakeDescription();
}

std::unique_ptr<SessionDescriptionInterface> TestPeer::CreateAnswer() {
  SdpObserverRef observer = MakeSdpObserver();
  pc_->CreateAnswer(observer.get(), {});
  if (!observer->Wait() || !observer->ok())
    return nullptr;
  return observer->TakeDescription();
}

bool TestPeer::SetLocal(std::unique_ptr<SessionDescriptionInterface> desc,
                        std::string* error) {
  SdpObserverRef observer = MakeSdpObserver();
  // The connection takes ownership of the released description. After a timeout the method returns
  // false and leaves `error` untouched; otherwise `error` is overwritten even on success, with the
  // observer's empty default.
  pc_->SetLocalDescription(observer.get(), desc.release());
  if (!observer->Wait())
    return false;
  if (error)
    *error = observer->error();
  return observer->ok();
}

bool TestPeer::SetRemote(std::unique_ptr<SessionDescriptionInterface> desc,
                         std::string* error) {
  SdpObserverRef observer = MakeSdpObserver();
  pc_->SetRemoteDescription(observer.get(), desc.release());
  if (!observer->Wait())
    return false;
  if (error)
    *error = observer->error();
  return observer->ok();
}

std::string TestPeer::LocalText() {
  std::string text;
  // Works on a copy of the description. Without a local description the text stays empty, so
  // SetLocal has to succeed before this is useful to the other peer.
  std::unique_ptr<SessionDescriptionInterface> local =
      pc_->local_description_copy();
  if (local)
    local->ToString(&text);
  return text;
}

std::vector<PeerConnectionInterface::IceConnectionState>
TestPeer::ice_states() {
  // The list is copied under the lock, so the caller can walk the result while callbacks keep
  // appending to the original.
  std::lock_guard<std::mutex> lock(mutex_);
  return ice_states_;
}

std::vector<PeerConnectionInterface::PeerConnectionState>
TestPeer::connection_states() {
  std::lock_guard<std::mutex> lock(mutex_);
  return connection_states_;
}

bool TestPeer::WaitConnectionState(
    PeerConnectionInterface::PeerConnectionState state,
    int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate searches the whole history, not the latest state. With connecting, connected and
  // disconnected recorded, a wait for connected returns true at once, so a state that passed
  // quickly is not missed.
  return connection_state_changed_.wait_for(
      lock, std::chrono::milliseconds(timeout_ms), [&] {
        return std::find(connection_states_.begin(), connection_states_.end(),
                         state) != connection_states_.end();
      });
}

void TestPeer::OnConnectionChange(
    PeerConnectionInterface::PeerConnectionState state) {
  {
    // The inner scope releases the mutex before notify_all, so a woken waiter can take it straight
    // away.
    std::lock_guard<std::mutex> lock(mutex_);
    connection_states_.push_back(state);
  }
  connection_state_changed_.notify_all();
}

std::vector<std::string> TestPeer::added_tracks() {
  std::lock_guard<std::mutex> lock(mutex_);
  return added_tracks_;
}

std::vector<std::string> TestPeer::removed_tracks() {
  std::lock_guard<std::mutex> lock(mutex_);
  return removed_tracks_;
}

void TestPeer::OnIceConnectionChange(
    PeerConnectionInterface::IceConnectionState state) {
  std::lock_guard<std::mutex> lock(mutex_);
  ice_states_.push_back(state);
  observer_thread_ = rtc::Thread::Current();
  if (state == PeerConnectionInterface::kIceConnectionConnected ||
      state == PeerConnectionInterface::kIceConnectionCompleted) {
    // This event is manual-reset: once set it stays set, so WaitConnected also succeeds when
    // called late or repeatedly, even if the state has changed since.
    connected_.Set();
  }
}

void TestPeer::OnAddTrack(
    rtc::scoped_refptr<RtpReceiverInterface> receiver,
    const std::vector<rtc::scoped_refptr<MediaStreamInterface>>& streams) {
  std::lock_guard<std::mutex> lock(mutex_);
  added_tracks_.push_back(receiver->track()->id());
  observer_thread_ = rtc::Thread::Current();
}

void TestPeer::OnRemoveTrack(
    rtc::scoped_refptr<RtpReceiverInterface> receiver) {
  std::lock_guard<std::mutex> lock(mutex_);
  removed_tracks_.push_back(receiver->track()->id());
}

void StatsCallback::OnStatsDelivered(
    const rtc::scoped_refptr<const RTCStatsReport>& report) {
  report_ = report;
  done_.Set();
}

rtc::scoped_refptr<const RTCStatsReport> StatsCallback::Wait() {
  // The event resets itself after a successful wait, so one delivery satisfies one call; a second
  // call would use up the full timeout and return null.
  return done_.Wait(kWaitMs) ? report_ : nullptr;
}

rtc::scoped_refptr<const RTCStatsReport> GetStats(PeerConnectionInterface* pc) {
  rtc::scoped_refptr<StatsCallback> callback(
      new rtc::RefCountedObject<StatsCallback>());
  pc->GetStats(callback.get());
  return callback->Wait();
}

rtc::scoped_refptr<RtpSenderInterface> FindSender(PeerConnectionInterface* pc,
                                                  const std::string& id) {
  for (const auto& sender : pc->GetSenders()) {
    if (sender->id() == id)
      return sender;
  }
  return nullptr;
}

std::unique_ptr<SessionDescriptionInterface> ParseDescription(
    const std::string& type,
    const std::string& text,
    std::string* error) {
  SdpParseError parse_error;
  std::unique_ptr<SessionDescriptionInterface> desc(
      CreateSessionDescription(type, text, &parse_error));
  // `error` is written just on failure, as the offending line, a colon and the parser's
  // description.
  if (!desc && error)
    *error = parse_error.line + ": " + parse_error.description;
  return desc;
}

std::vector<uint8_t> MakeRtp(uint32_t ssrc, uint16_t seq) {
  RtpPacketToSend packet(nullptr);
  packet.SetPayloadType(96);
  packet.SetSsrc(ssrc);
  packet.SetSequenceNumber(seq);
  // Consecutive sequence numbers lie 3000 ticks apart: 2 gives 6000. The largest, 65535, gives
  // 196605000, which still fits in 32 bits.
  packet.SetTimestamp(seq * 3000u);
  uint8_t* payload = packet.AllocatePayload(100);
  // Every payload byte is the low byte of the sequence number, so 258 fills the payload with 2 and
  // packets 256 apart carry the same payload.
  std::fill(payload, payload + 100, static_cast<uint8_t>(seq));
  return std::vector<uint8_t>(packet.data(), packet.data() + packet.size());
}

bool Negotiate(TestPeer* offerer,
               TestPeer* answerer,
               const PeerConnectionInterface::RTCOfferAnswerOptions& options) {
  std::unique_ptr<SessionDescriptionInterface> offer =
      offerer->CreateOffer(options);
  // The null check comes first because the move empties `offer`. The offer must be applied before
  // LocalText is read below, since that text is taken from the applied description.
  if (!offer || !offerer->SetLocal(std::move(offer)))
    return false;
  if (!answerer->SetRemote(ParseDescription("offer", offerer->LocalText())))
    return false;
  std::unique_ptr<SessionDescriptionInterface> answer =
      answerer->CreateAnswer();
  if (!answer || !answerer->SetLocal(std::move(answer)))
    return false;
  return offerer->SetRemote(ParseDescription("answer", answerer->LocalText()));
}

}  // namespace test
}  // namespace webrtc
