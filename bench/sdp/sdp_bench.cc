// Parsing, writing and synthesising descriptions of the sizes the kit meets:
// Chromium's offer (two sections, two dozen codecs, candidates) and the
// subscribing offer of a room with many remote users.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/jsep.h"
#include "benchmark/benchmark.h"
#include "src/signal/sdp_synthesis.h"

namespace {

// Reads the whole file in binary mode, so its line ends reach the parser unchanged. A file that
// cannot be opened gives an empty string, not an error.
std::string ChromiumOffer() {
  std::ifstream file(std::string(ZV_SDP_FIXTURES) + "/chromium_offer.sdp",
                     std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file),
                     std::istreambuf_iterator<char>());
}

void BM_ParseChromiumOffer(benchmark::State& state) {
  const std::string sdp = ChromiumOffer();
  for (auto _ : state) {
    // desc lives for one iteration, so the time includes freeing the parsed description as well as
    // building it.
    auto desc =
        webrtc::CreateSessionDescription(webrtc::SdpType::kOffer, sdp, nullptr);
    benchmark::DoNotOptimize(desc);
  }
  // Reports parsing as bytes of SDP text per second.
  state.SetBytesProcessed(state.iterations() * sdp.size());
}
BENCHMARK(BM_ParseChromiumOffer);

void BM_WriteChromiumOffer(benchmark::State& state) {
  // Parsed once ahead of the loop, which leaves just the writing to be timed.
  auto desc = webrtc::CreateSessionDescription(webrtc::SdpType::kOffer,
                                               ChromiumOffer(), nullptr);
  std::string text;
  for (auto _ : state) {
    desc->ToString(&text);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WriteChromiumOffer);

// The largest descriptions the parser accepts: time per item should stay
// flat as the count grows (linear parsing), for sections and candidates.
std::string ManySections(int count) {
  std::string sdp = "v=0\no=- 1 2 IN IP4 0.0.0.0\ns=-\nt=0 0\n";
  for (int i = 0; i < count; ++i) {
    // Sections differ in their mid alone: a count of 2 gives mid:0 and mid:1. Each brings its own
    // ICE credentials and one candidate, so all per-section work grows with the count.
    sdp += "m=audio 9 RTP/SAVPF 111\na=mid:" + std::to_string(i) +
           "\na=ice-ufrag:u\na=ice-pwd:pppppppppppppppppppppp\n"
           "a=candidate:1 1 udp 1 127.0.0.1 9 typ host\n";
  }
  return sdp;
}

// Puts all candidates into a single section, so the growth measured is that of the candidate list
// and not of the sections.
std::string ManyCandidates(int count) {
  std::string sdp =
      "v=0\no=- 1 2 IN IP4 0.0.0.0\ns=-\nt=0 0\nm=audio 9 RTP/SAVPF 111\n";
  for (int i = 0; i < count; ++i) {
    // The port tells the candidates apart. It starts at 1, so a count of 1024 uses ports 1 to
    // 1024, well inside the 16-bit range.
    sdp += "a=candidate:1 1 udp 1 127.0.0.1 " + std::to_string(1 + i) +
           " typ host\n";
  }
  return sdp;
}

// Shared by the two size benchmarks. Callers must build sdp from state.range(0), since that number
// is also used as the items per iteration.
void ParseAndWrite(benchmark::State& state, const std::string& sdp) {
  std::string text;
  for (auto _ : state) {
    auto desc =
        webrtc::CreateSessionDescription(webrtc::SdpType::kOffer, sdp, nullptr);
    if (!desc) {
      // A refused description ends the run with an error, so that a quick refusal is not reported
      // as quick parsing.
      state.SkipWithError("not parsed");
      return;
    }
    desc->ToString(&text);
    benchmark::DoNotOptimize(text);
  }
  // With 512 sections one iteration counts as 512 items, which turns the result into time per
  // section or per candidate.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ParseAndWriteSections(benchmark::State& state) {
  ParseAndWrite(state, ManySections(static_cast<int>(state.range(0))));
}
// The sizes are a factor of eight apart: linear parsing keeps the time per item level, while
// quadratic parsing would make it about eight times as long.
BENCHMARK(BM_ParseAndWriteSections)->Arg(64)->Arg(512);

void BM_ParseAndWriteCandidates(benchmark::State& state) {
  ParseAndWrite(state, ManyCandidates(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParseAndWriteCandidates)->Arg(128)->Arg(1024);

// The fixed half of the offer's input, as JSON text. H264 has RTX and RS-FEC payload types here,
// matching the rtx and rsfec-01 streams that each video track below carries.
zelvo::SdpSynthesisInput SubscribeInput() {
  zelvo::SdpSynthesisInput input;
  input.rtpcaps = R"({"codecs": [
      {"kind": "audio", "name": "opus", "clockRate": 48000, "channels": 2,
       "recvPayloadType": 111, "parameters": {"minptime": 10,
       "useinbandfec": 1}},
      {"kind": "video", "name": "H264", "clockRate": 90000,
       "recvPayloadType": 96, "recvRtxPayloadType": 97,
       "recvRsFecPayloadType": 100,
       "parameters": {"packetization-mode": 1, "profile-level-id": "42e01f"},
       "rtcpFeedback": [{"type": "nack"}, {"type": "nack", "parameter": "pli"},
                        {"type": "goog-remb"}]}]})";
  input.ice_parameters =
      R"({"usernameFragment": "su", "password": "sp", "iceLite": true})";
  input.ice_candidates = R"([{"foundation": "1", "protocol": "udp",
      "priority": 2130706431, "ip": "127.0.0.1", "port": 40000,
      "type": "host"}])";
  input.dtls_parameters = R"({"role": "server",
      "fingerprints": [{"algorithm": "sha-256", "value": "AA:BB"}]})";
  return input;
}

// Arguments: remote users, each with one audio and one video track.
void BM_SynthesiseSubscribeOffer(benchmark::State& state) {
  const zelvo::SdpSynthesisInput input = SubscribeInput();
  std::vector<zelvo::RemoteTrackSdpRecord> tracks;
  for (int user = 0; user < state.range(0); ++user) {
    std::string id = std::to_string(user);
    // Used as text, not as a number: user 1 has base 1010, which is the audio SSRC, and the video
    // SSRCs append a digit to give 10101, 10102 and 10103. With 16 users the four-digit and
    // five-digit values cannot collide.
    std::string base = std::to_string(1000 + 10 * user);
    tracks.push_back({"a" + id, "audio",
                      R"({"encodings": [{"ssrc": )" + base +
                          R"(}], "rtcp": {"cname": "c)" + id + R"("}})"});
    tracks.push_back({"v" + id, "video",
                      R"({"encodings": [{"ssrc": )" + base +
                          R"(1, "rtx": {"ssrc": )" + base +
                          R"(2}, "rsfec-01": {"ssrc": )" + base +
                          R"(3}}], "rtcp": {"cname": "c)" + id + R"("}})"});
  }
  // Input and tracks are ready by now, so only the synthesis is timed; 16 users mean 32 tracks per
  // offer.
  for (auto _ : state) {
    std::string sdp = zelvo::SdpSynthesis::CreateOffer(input, tracks);
    benchmark::DoNotOptimize(sdp);
  }
}
BENCHMARK(BM_SynthesiseSubscribeOffer)->Arg(1)->Arg(16);

}  // namespace

BENCHMARK_MAIN();
