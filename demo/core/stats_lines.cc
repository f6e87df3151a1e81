/*
 * Turns one reading of the client's track statistics into display lines. CollectStatsLines asks
 * for the four kinds of track in turn, skips entries with zero bitrate and hands the others to the
 * formatter of their kind. The video formatters also use ProfileText. No state is kept between
 * calls, so each pass stands for itself.
 */
#include "demo/core/stats_lines.h"

#include <list>
#include <map>

namespace zvdemo {
namespace {

using std::to_string;

// Local lines carry uplink figures and end with the round-trip time; the remote formatters print
// downlink figures and have no rtt part.
std::string LocalAudioLine(const std::string& track_id,
                           const zelvo::ZVLocalAudioTrackStats& stats) {
  return "[发布]TrackId:" + track_id +
         ", 码率:" + to_string(stats.uplink_bitrate_bps) +
         " bps ,丢包率:" + to_string(stats.uplink_lost_rate_percent) +
         ", rtt:" + to_string(stats.uplink_rtt_ms);
}

// The track id alone doesn't tell the layers of one track apart; the profile text at the end does.
std::string LocalVideoLine(const std::string& track_id,
                           const zelvo::ZVLocalVideoTrackStats& stats) {
  return "[发布]TrackId:" + track_id +
         ", 帧率:" + to_string(stats.uplink_framerate) +
         " ,码率:" + to_string(stats.uplink_bitrate_bps) +
         " bps, 丢包率:" + to_string(stats.uplink_lost_rate_percent) +
         ", rtt:" + to_string(stats.uplink_rtt_ms) +
         ", profile:" + ProfileText(stats.profile);
}

std::string RemoteAudioLine(const std::string& track_id,
                            const zelvo::ZVRemoteAudioTrackStats& stats) {
  return "[订阅]TrackId:" + track_id +
         ", 码率:" + to_string(stats.downlink_bitrate_bps) +
         " bps ,丢包率:" + to_string(stats.downlink_lost_rate_percent);
}

std::string RemoteVideoLine(const std::string& track_id,
                            const zelvo::ZVRemoteVideoTrackStats& stats) {
  return "[订阅]TrackId:" + track_id +
         ", 帧率:" + to_string(stats.downlink_framerate) +
         " ,码率:" + to_string(stats.downlink_bitrate_bps) +
         " bps, 丢包率:" + to_string(stats.downlink_lost_rate_percent) +
         ", profile:" + ProfileText(stats.profile);
}

}  // namespace

std::vector<std::string> CollectStatsLines(zelvo::ZVRTCClient* client) {
  std::vector<std::string> lines;
  // Without a client there is nothing to ask, and the caller gets an empty list.
  if (!client)
    return lines;
  // Copies: each getter refills the map it returns on its next call.
  const std::map<std::string, zelvo::ZVLocalAudioTrackStats> local_audio =
      client->GetLocalAudioTrackStats();
  for (const auto& [track_id, stats] : local_audio) {
    if (stats.uplink_bitrate_bps != 0)
      lines.push_back(LocalAudioLine(track_id, stats));
  }
  const std::map<std::string, std::list<zelvo::ZVLocalVideoTrackStats>>
      local_video = client->GetLocalVideoTrackStats();
  // Each track id maps to a list of layers, and the bitrate test is made per layer: a track with
  // three layers of which one is sending yields a single line.
  for (const auto& [track_id, layers] : local_video) {
    for (const zelvo::ZVLocalVideoTrackStats& stats : layers) {
      if (stats.uplink_bitrate_bps != 0)
        lines.push_back(LocalVideoLine(track_id, stats));
    }
  }
  const std::map<std::string, zelvo::ZVRemoteAudioTrackStats> remote_audio =
      client->GetRemoteAudioTrackStats();
  for (const auto& [track_id, stats] : remote_audio) {
    if (stats.downlink_bitrate_bps != 0)
      lines.push_back(RemoteAudioLine(track_id, stats));
  }
  const std::map<std::string, zelvo::ZVRemoteVideoTrackStats> remote_video =
      client->GetRemoteVideoTrackStats();
  for (const auto& [track_id, stats] : remote_video) {
    if (stats.downlink_bitrate_bps != 0)
      lines.push_back(RemoteVideoLine(track_id, stats));
  }
  return lines;
}

// Declared in the header, so the formatters above can call it. An unknown value gives empty text,
// which leaves the line ending in "profile:".
std::string ProfileText(int profile) {
  switch (profile) {
    case zelvo::kProfileHigh:
      return "high";
    case zelvo::kProfileMedium:
      return "medium";
    case zelvo::kProfileLow:
      return "low";
    default:
      return "";
  }
}

}  // namespace zvdemo
