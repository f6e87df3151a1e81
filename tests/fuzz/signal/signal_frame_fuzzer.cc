/*
 * Passes each input as one received frame to a signalling session that is created on the first
 * call and kept for the whole process, so state left by one input is there for the next. The
 * session reports what it reads to a listener, which does nothing with the responses but delete
 * the track records that arrive in them as raw pointers. Without that, each accepted response with
 * tracks would leak and drown real findings.
 */
#include <stddef.h>
#include <stdint.h>

#include <list>
#include <string>

#include "src/signal/signal_session.h"

namespace {

// Takes ownership of every track record, as the room manager does.
class OwningListener : public zelvo::ISignalInterface::SignalListener {
 public:
  // The overrides in this class are the callbacks that carry a track list. A new callback that
  // hands over track records needs one too, or its records leak.
  void OnJoinResponse(const std::string&,
                      int,
                      const std::string&,
                      const std::string&,
                      const std::list<zelvo::ZVRemoteUserInfo>&,
                      const std::list<zelvo::ZVTrackInfo*>& tracks,
                      const std::list<std::string>&,
                      const std::list<std::string>&,
                      const std::list<std::string>&,
                      const std::list<std::string>&,
                      const std::string&) override {
    Free(tracks);
  }
  void OnCreatePublishPCWithTracksResponse(
      const std::string&,
      int,
      const std::string&,
      const std::string&,
      const std::string&,
      const std::string&,
      const std::string&,
      const std::list<zelvo::ZVTrackInfo*>& tracks) override {
    Free(tracks);
  }
  void OnPublishTracksResponse(
      const std::string&,
      const int&,
      const std::string&,
      const std::list<zelvo::ZVTrackInfo*>& tracks) override {
    Free(tracks);
  }
  void OnCreateSubscribePCWithTracksResponse(
      const std::string&,
      int,
      const std::string&,
      const std::string&,
      const std::list<zelvo::ZVTrackInfo*>& tracks,
      const std::string&,
      const std::string&,
      const std::string&) override {
    Free(tracks);
  }
  void OnSubscribeTracksResponse(
      const std::string&,
      const int&,
      const std::string&,
      const std::list<zelvo::ZVTrackInfo*>& tracks) override {
    Free(tracks);
  }
  void OnRemoteAddTracksResponse(
      const std::list<zelvo::ZVTrackInfo*>& tracks) override {
    Free(tracks);
  }

 private:
  // The list is const but the records it points to are not, so they can be deleted through it.
  // Afterwards the list holds dangling pointers, and the caller must not touch the records once
  // the callback returns. Each record may appear only once; an empty list does nothing.
  static void Free(const std::list<zelvo::ZVTrackInfo*>& tracks) {
    for (zelvo::ZVTrackInfo* track : tracks)
      delete track;
  }
};

}  // namespace

// One received frame through the session's dispatcher.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static because the session receives its address once and goes on using it for later inputs.
  static OwningListener listener;
  static zelvo::ISignalSession* session = [] {
    auto* made = new zelvo::ISignalSession();
    made->SetListener(&listener);
    return made;
  }();
  // The length is passed as an int, so an input has to stay below 2 GiB for its size to survive
  // the cast.
  session->OnRecvData(reinterpret_cast<const char*>(data),
                      static_cast<int>(size));
  return 0;
}
