// Hands SDP that the kit writes to Debian's headless Chromium and takes back
// Chromium's answers: the builder's offers and the offers synthesised from
// the server's JSON must be accepted by an implementation no one here wrote,
// and its answers must parse in the kit.

#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "api/jsep.h"
#include "gtest/gtest.h"
#include "httplib.h"
#include "pc/media_session.h"
#include "pc/session_description.h"
#include "src/signal/sdp_synthesis.h"
#include "tests/fixtures/headless_chromium.h"
#include "tests/fixtures/require_chromium.h"

namespace {

// Fetches the offers, answers each in its own connection and posts the
// answers (or the error texts) back in order.
constexpr char kPage[] = R"(<html><body><script>
async function answer(sdp) {
  const pc = new RTCPeerConnection();
  try {
    await pc.setRemoteDescription({type: 'offer', sdp: sdp});
    const answer = await pc.createAnswer();
    await pc.setLocalDescription(answer);
    return {answer: pc.localDescription.sdp};
  } catch (e) {
    return {error: String(e)};
  } finally {
    pc.close();
  }
}
(async () => {
  const offers = await (await fetch('/offers')).json();
  const results = [];
  for (const sdp of offers) results.push(await answer(sdp));
  await fetch('/results', {method: 'POST', body: JSON.stringify(results)});
})();
</script></body></html>)";

// One entry per offer. The page fills in either the answer or the error, and the member it leaves
// out reads back as an empty string.
struct Result {
  std::string answer;
  std::string error;
};

// Serves `offers` on loopback, runs Chromium against them and returns what
// it answered; empty when Chromium did not report within the time limit.
std::vector<Result> AskChromium(const std::vector<std::string>& offers) {
  // Typed as an array from the start, so an empty `offers` is still written as [] and the page's
  // loop has something to iterate.
  Json::Value list(Json::arrayValue);
  for (const std::string& offer : offers)
    list.append(offer);
  // Written once before the server runs and only read by the handler afterwards, so it needs no
  // lock.
  const std::string offers_json = Json::FastWriter().write(list);

  // These four are shared between the "/results" handler and this function. `done` is the signal,
  // not a non-empty body, so a report of any content ends the wait.
  std::mutex mutex;
  std::condition_variable reported;
  std::string results_json;
  bool done = false;

  httplib::Server server;
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kPage, "text/html");
  });
  // The handlers hold references to locals of this function, which is why the server thread has to
  // be joined before it returns.
  server.Get("/offers",
             [&](const httplib::Request&, httplib::Response& response) {
               response.set_content(offers_json, "application/json");
             });
  server.Post("/results",
              [&](const httplib::Request& request, httplib::Response&) {
                // The body and the flag change under one lock, so the waiter can't see `done` set
                // while the body is still being written.
                std::lock_guard<std::mutex> lock(mutex);
                results_json = request.body;
                done = true;
                reported.notify_all();
              });
  // Binding happens before the thread starts: the system picks a free port, and its number is
  // needed for the URL below.
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&server] { server.listen_after_bind(); });

  zelvo::test::HeadlessChromium browser;
  // A browser that didn't start can't report, so the wait is skipped in that case. The shutdown
  // below still runs, and the result is empty.
  const bool started =
      browser.Start("http://127.0.0.1:" + std::to_string(port) + "/");
  {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a report that arrives before the wait begins, as well as spurious
    // wake-ups. At the time limit `done` simply stays false.
    if (started)
      reported.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
  }
  // The browser goes first, then the server, then the thread that runs it. Destroying a thread
  // that is still joinable would end the process, and after the join no handler can touch the
  // locals, so the code below reads them without the mutex.
  browser.Stop();
  server.stop();
  serving.join();

  std::vector<Result> results;
  Json::Value parsed;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(
      Json::CharReaderBuilder().newCharReader());
  // No report, a body that isn't JSON and JSON that isn't an array all give the same empty vector,
  // which the caller tells apart from success by its size.
  if (!done ||
      !reader->parse(results_json.data(),
                     results_json.data() + results_json.size(), &parsed,
                     &errors) ||
      !parsed.isArray()) {
    return results;
  }
  // The page posts its results in the order of the offers, so entry i belongs to offers[i]. The
  // test relies on this to name the failing case.
  for (const Json::Value& item : parsed)
    results.push_back({item["answer"].asString(), item["error"].asString()});
  return results;
}

// A fingerprint of the form Chromium checks (32 bytes of SHA-256).
std::string Sha256Fingerprint() {
  std::string value;
  // Each byte is (i * 37 + 11) mod 256 in upper-case hex: 0B, 30, 55 and so on, with i = 7
  // wrapping from 270 to 0E. With 31 colons the text is 95 characters long.
  for (int i = 0; i < 32; ++i) {
    // Room for a colon, two hex digits and the terminating zero.
    char byte[4];
    snprintf(byte, sizeof(byte), "%s%02X", i ? ":" : "", (i * 37 + 11) & 0xff);
    value += byte;
  }
  return value;
}

// Fills a codec from plain values so the tables below stay readable. The video codecs pass 0 for
// `channels`.
cricket::SdpCodec Codec(int id,
                        const std::string& name,
                        int clockrate,
                        size_t channels,
                        std::map<std::string, std::string> params,
                        std::vector<cricket::FeedbackParam> feedback) {
  cricket::SdpCodec codec;
  codec.id = id;
  codec.name = name;
  codec.clockrate = clockrate;
  codec.channels = channels;
  codec.params = std::move(params);
  codec.feedback_params = std::move(feedback);
  return codec;
}

// Writes an offer with the kit's own session factory. `video_layers` of 0 leaves the video sender
// out, 1 gives a plain video track and 3 asks for simulcast.
std::string BuilderOffer(int video_layers) {
  cricket::MediaCapabilities caps;
  caps.audio_codecs = {
      Codec(111, "opus", 48000, 2, {{"minptime", "10"}, {"useinbandfec", "1"}},
            {{"transport-cc", ""}}),
      Codec(63, "red", 48000, 2, {{"", "111/111"}}, {})};
  const std::vector<cricket::FeedbackParam> video_feedback = {
      {"goog-remb", ""},
      {"transport-cc", ""},
      {"ccm", "fir"},
      {"nack", ""},
      {"nack", "pli"}};
  // The ids refer to each other: each "rtx" entry names in `apt` the payload type it repairs, 97
  // for 96 and 99 for 98. Renumbering a codec means changing its `apt` partner too.
  caps.video_codecs = {Codec(96, "H264", 90000, 0,
                             {{"level-asymmetry-allowed", "1"},
                              {"packetization-mode", "1"},
                              {"profile-level-id", "42e01f"}},
                             video_feedback),
                       Codec(97, "rtx", 90000, 0, {{"apt", "96"}}, {}),
                       Codec(98, "VP8", 90000, 0, {}, video_feedback),
                       Codec(99, "rtx", 90000, 0, {{"apt", "98"}}, {}),
                       Codec(100, "rsfec-01", 90000, 0, {},
                             {{"goog-remb", ""}, {"transport-cc", ""}})};
  caps.audio_extensions = {{"urn:ietf:params:rtp-hdrext:ssrc-audio-level", 1}};
  caps.video_extensions = {
      {"http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time", 3},
      {"urn:3gpp:video-orientation", 4}};
  cricket::MediaSessionDescriptionFactory factory(caps);
  factory.set_fingerprint({"sha-256", Sha256Fingerprint()});
  cricket::MediaSessionOptions options;
  cricket::SenderOptions audio;
  audio.type = cricket::MEDIA_TYPE_AUDIO;
  audio.track_id = "1";
  audio.stream_id = "LocalStream";
  options.senders.push_back(audio);
  if (video_layers > 0) {
    // Copied from the audio sender to keep the same stream id, so both tracks belong to
    // "LocalStream". The type, track id and layer count are then replaced.
    cricket::SenderOptions video = audio;
    video.type = cricket::MEDIA_TYPE_VIDEO;
    video.track_id = "2";
    video.num_sim_layers = video_layers;
    options.senders.push_back(video);
  }
  auto jdesc = webrtc::CreateSessionDescription(
      webrtc::SdpType::kOffer, "1234567890123456789", "2",
      factory.CreateOffer(options, nullptr));
  std::string sdp;
  jdesc->ToString(&sdp);
  return sdp;
}

// Builds the other kind of offer, from JSON of the form the server sends, for one audio and one
// video stream. The video payload types (102, 103, 104) differ from the builder's, and the SSRCs
// 2000, 2001 and 2002 stand for media, retransmission and FEC.
std::string SynthesisedSubscribeOffer() {
  zelvo::SdpSynthesisInput input;
  input.publisher = false;
  input.rtpcaps = R"({"codecs": [
      {"kind": "audio", "name": "opus", "clockRate": 48000, "channels": 2,
       "recvPayloadType": 111, "parameters": {"minptime": 10,
       "useinbandfec": 1}},
      {"kind": "video", "name": "H264", "clockRate": 90000,
       "recvPayloadType": 102, "recvRtxPayloadType": 103,
       "recvRsFecPayloadType": 104,
       "parameters": {"level-asymmetry-allowed": 1, "packetization-mode": 1,
                      "profile-level-id": "42e01f"},
       "rtcpFeedback": [{"type": "nack"}, {"type": "nack", "parameter": "pli"},
                        {"type": "ccm", "parameter": "fir"},
                        {"type": "goog-remb"}]}],
    "headerExtensions": [
      {"kind": "audio", "uri": "urn:ietf:params:rtp-hdrext:ssrc-audio-level",
       "recvId": 1},
      {"kind": "video", "uri": "urn:3gpp:video-orientation", "recvId": 4}]})";
  input.ice_parameters = R"({"usernameFragment": "srvufrag",
      "password": "serverpassword0123456789", "iceLite": true})";
  input.ice_candidates = R"([{"foundation": "1", "protocol": "udp",
      "priority": 2130706431, "ip": "127.0.0.1", "port": 40000,
      "type": "host"}])";
  // The raw string is cut in two so the generated fingerprint can be placed between the quotes of
  // "value".
  input.dtls_parameters =
      R"({"role": "server", "fingerprints": [{"algorithm": "sha-256",
          "value": ")" +
      Sha256Fingerprint() + R"("}]})";
  return zelvo::SdpSynthesis::CreateOffer(
      input, {{"u1-audio", "audio",
               R"({"encodings": [{"ssrc": 1000}], "rtcp": {"cname": "u1"}})"},
              {"u1-video", "video",
               R"({"encodings": [{"ssrc": 2000, "rtx": {"ssrc": 2001},
                           "rsfec-01": {"ssrc": 2002}}],
            "rtcp": {"cname": "u1"}})"}});
}

// Sends all offers through one browser run, then parses each answer with the kit and compares it
// with its offer, section by section.
TEST(ChromiumSdpTest, ChromiumAnswersWhatTheKitWrites) {
  ZV_REQUIRE_CHROMIUM();
  struct Case {
    const char* name;
    std::string offer;
  };
  // The regular expression removes one space standing right before the line feed of an m-line, so
  // "m=audio ... 111 \n" becomes "m=audio ... 111\n". Other lines stay untouched.
  const Case kCases[] = {
      {"builder offer, audio only", BuilderOffer(0)},
      {"builder offer, one video layer with FEC-FR", BuilderOffer(1)},
      {"builder offer, three simulcast layers", BuilderOffer(3)},
      // Chromium refuses the space that ends the synthesised m-lines (the kit
      // takes it); the rest of the dialect must pass as it is.
      {"synthesised subscribe offer",
       std::regex_replace(SynthesisedSubscribeOffer(),
                          std::regex("(m=[^\n]*) \n"), "$1\n")},
  };
  std::vector<std::string> offers;
  for (const Case& c : kCases)
    offers.push_back(c.offer);
  std::vector<Result> results = AskChromium(offers);
  // Must stop the test on a mismatch, because the loop indexes `kCases` by the position in
  // `results`.
  ASSERT_EQ(offers.size(), results.size()) << "chromium did not report";
  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(kCases[i].name);
    // Checked before parsing: with an error the answer is empty, and a parse failure would hide
    // what Chromium said. The offer is printed along with it.
    ASSERT_TRUE(results[i].error.empty()) << results[i].error << "\n"
                                          << kCases[i].offer;
    webrtc::SdpParseError error;
    auto answer = webrtc::CreateSessionDescription(webrtc::SdpType::kAnswer,
                                                   results[i].answer, &error);
    ASSERT_TRUE(answer) << error.line << ": " << error.description;
    // Parsed back from the very text Chromium received, so both sides of the comparison come out
    // of the same parser.
    auto offer = webrtc::CreateSessionDescription(webrtc::SdpType::kOffer,
                                                  kCases[i].offer, nullptr);
    ASSERT_TRUE(offer);
    const cricket::SessionDescription& desc = *answer->description();
    // An answer has one section for each offered one, in the same order. Equal counts also make
    // the index j valid for both descriptions below.
    ASSERT_EQ(offer->description()->contents().size(), desc.contents().size());
    for (size_t j = 0; j < desc.contents().size(); ++j) {
      const cricket::ContentInfo& content = desc.contents()[j];
      EXPECT_EQ(offer->description()->contents()[j].name, content.name);
      // A refused section would still parse and still be counted, so it needs a check of its own.
      EXPECT_FALSE(content.rejected);
      const cricket::MediaContentDescription* media =
          content.media_description();
      // Without this an answer with no codecs would pass, since the loop below would have nothing
      // to test.
      ASSERT_FALSE(media->codecs().empty());
      // Chromium answers under the payload types it was offered.
      for (const cricket::SdpCodec& codec : media->codecs()) {
        // Tests one direction only: Chromium may drop codecs from its answer but must not bring in
        // a payload type the offer lacks.
        EXPECT_TRUE(offer->description()
                        ->contents()[j]
                        .media_description()
                        ->FindCodecById(codec.id))
            << codec.ToString();
      }
    }
    // Section 0 is audio in every case, because the builder adds its audio sender first and the
    // synthesised list starts with the audio stream.
    const cricket::MediaContentDescription* first =
        desc.contents()[0].media_description();
    EXPECT_TRUE(first->FindCodecByName(cricket::kOpusCodecName));
  }
}

}  // namespace
