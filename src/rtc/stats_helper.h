#ifndef SRC_RTC_STATS_HELPER_H_
#define SRC_RTC_STATS_HELPER_H_

#include <list>
#include <map>
#include <string>

#include "api/scoped_refptr.h"
#include "api/stats/rtc_stats_report.h"
#include "src/common/user_track_record_callback.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

class ZVTrackInternal;

// The statistics helper: turns a peer connection's statistics report into
// the per-track statistics blocks of its records, grades the uplink of the
// local tracks, and copies the blocks into the records the application asks
// for. Free functions without state; every block is read and written under
// its record's shared_fields_mutex, so the kit's signalling thread (the
// report), the application's thread (the fill functions) and the
// signalling managers (grades) each see whole fields.

// Called with each report of a connection and the records of its side;
// `connected` is whether the connection's ICE state is connected or
// completed, `network_type` the platform's last network type (-1 unknown,
// 0 no network).
void UpdateTrackStatsFromReport(
    int network_type,
    const IUserTrackRecordCallback::RecordMap& records,
    const rtc::scoped_refptr<const webrtc::RTCStatsReport>& report,
    bool connected);

// The grade of the local tracks from the largest round-trip time and uplink
// loss of their own blocks: 4 POOR above 100 ms or 9 %, 3 above 80 ms or 5 %,
// 2 above 40 ms or 1 %, else 1 EXCELLENT; 4 without a network. Written to
// every block of the records, with the available outgoing bitrate when the
// text gives one.
void UpdateNetworkGrade(const IUserTrackRecordCallback::RecordMap& records,
                        const std::string& available_bitrate,
                        int network_type);

void FillLocalAudioTrackStats(
    const std::list<ZVTrackInternal*>& tracks,
    std::map<std::string, ZVLocalAudioTrackStats>& stats);
// The own block (profile 2) first, then one entry per lower layer.
void FillLocalVideoTrackStats(
    const std::list<ZVTrackInternal*>& tracks,
    std::map<std::string, std::list<ZVLocalVideoTrackStats>>& stats);
void FillRemoteAudioTrackStats(
    const std::list<ZVTrackInternal*>& tracks,
    std::map<std::string, ZVRemoteAudioTrackStats>& stats);
void FillRemoteVideoTrackStats(
    const std::list<ZVTrackInternal*>& tracks,
    std::map<std::string, ZVRemoteVideoTrackStats>& stats);
// By user id; a later track of a user replaces an earlier one.
void FillUserNetworkQuality(const std::list<ZVTrackInternal*>& tracks,
                            std::map<std::string, ZVNetworkQuality>& quality);
ZVNetworkQuality GetTrackNetworkQuality(const ZVTrackInternal* track);

}  // namespace zelvo

#endif  // SRC_RTC_STATS_HELPER_H_
