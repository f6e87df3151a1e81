/*
 * Implements lookup, editing, comparison and copying for a parsed session description. A
 * SessionDescription owns contents, each owning a media description that holds codecs and sender
 * streams, while transports sit in a parallel list matched to contents by name. Finders scan in
 * order and return a pointer to the first match or null, except transport lookups, which go
 * through an index. These pointers refer into vectors, so adding elements can invalidate them.
 * Equality compares lists element by element, so order counts. Nothing here locks; callers sharing
 * a description between threads have to synchronise.
 */
#include "pc/session_description.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace cricket {

namespace {

// Accepts text that is a decimal number to its very end: "42" gives 42, while "42a" and empty text
// fail. On failure `value` is left untouched.
bool ParseInt(const std::string& text, int* value) {
  if (text.empty())
    return false;
  char* end = nullptr;
  // strtol reports overflow through errno but never clears it, so an old error would otherwise
  // make a good number fail. The explicit INT32 limits are needed where long has 64 bits:
  // 3000000000 parses without an error but does not fit an int.
  errno = 0;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
    return false;
  *value = static_cast<int>(parsed);
  return true;
}

template <typename T>
bool ContentsEqual(const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
  // Two absent contents are equal, and an absent one differs from any present one. The dereference
  // below needs both to be set.
  if (!a || !b)
    return !a && !b;
  return *a == *b;
}

}  // namespace

bool SdpCodec::GetParam(const std::string& key, std::string* value) const {
  auto it = params.find(key);
  if (it == params.end())
    return false;
  *value = it->second;
  return true;
}

// False both when the key is absent and when its text is not an integer; callers that must tell
// these apart have to use the string overload.
bool SdpCodec::GetParam(const std::string& key, int* value) const {
  std::string text;
  return GetParam(key, &text) && ParseInt(text, value);
}

void SdpCodec::SetParam(const std::string& key, const std::string& value) {
  params[key] = value;
}

// Stored as text, so the number compares equal to the same value parsed from a description and can
// be read through either GetParam.
void SdpCodec::SetParam(const std::string& key, int value) {
  params[key] = std::to_string(value);
}

bool SdpCodec::HasFeedbackParam(const FeedbackParam& param) const {
  return std::find(feedback_params.begin(), feedback_params.end(), param) !=
         feedback_params.end();
}

void SdpCodec::AddFeedbackParam(const FeedbackParam& param) {
  if (!HasFeedbackParam(param))
    feedback_params.push_back(param);
}

// Keeps this codec's order, not the other's: {nack, ccm fir, goog-remb} against {goog-remb, nack}
// leaves {nack, goog-remb}.
void SdpCodec::IntersectFeedbackParams(const SdpCodec& other) {
  std::vector<FeedbackParam> common;
  for (const FeedbackParam& param : feedback_params) {
    if (other.HasFeedbackParam(param))
      common.push_back(param);
  }
  feedback_params = std::move(common);
}

bool SdpCodec::IsNamed(const char* codec_name) const {
  return strcasecmp(name.c_str(), codec_name) == 0;
}

bool SdpCodec::IsResiliency() const {
  return IsRtx() || IsNamed(kRedCodecName) || IsNamed(kUlpfecCodecName) ||
         IsNamed(kFlexfecCodecName) || IsNamed(kRsfecCodecName);
}

std::string SdpCodec::ToString() const {
  std::ostringstream os;
  os << "SdpCodec[" << id << ":" << name << ":" << clockrate << ":" << channels;
  for (const auto& param : params)
    os << ":" << param.first << "=" << param.second;
  os << "]";
  return os.str();
}

// Stricter than IsNamed: the name's case counts here, so "opus" and "OPUS" differ. Feedback order
// counts as well, but fmtp order does not, since params is a sorted map.
bool SdpCodec::operator==(const SdpCodec& other) const {
  return id == other.id && name == other.name && clockrate == other.clockrate &&
         channels == other.channels && params == other.params &&
         feedback_params == other.feedback_params;
}

bool StreamParams::has_ssrc(uint32_t ssrc) const {
  return std::find(ssrcs.begin(), ssrcs.end(), ssrc) != ssrcs.end();
}

void StreamParams::add_ssrc(uint32_t ssrc) {
  if (!has_ssrc(ssrc))
    ssrcs.push_back(ssrc);
}

// The pointer refers into ssrc_groups, so a later AddSecondarySsrc may leave it dangling.
const SsrcGroup* StreamParams::get_ssrc_group(
    const std::string& semantics) const {
  for (const SsrcGroup& group : ssrc_groups) {
    if (group.has_semantics(semantics))
      return &group;
  }
  return nullptr;
}

const std::string& StreamParams::first_stream_id() const {
  // The function returns a reference, so the empty case needs a string that outlives the call. It
  // is never deleted, which keeps it valid during static destruction too.
  static const std::string* const kEmpty = new std::string();
  return stream_ids.empty() ? *kEmpty : stream_ids[0];
}

// With ssrcs {1, 2, 3, 4} and a SIM group {1, 2} the result is {1, 2}. Without that group it is
// {1}, so whoever fills ssrcs has to put the primary first.
std::vector<uint32_t> StreamParams::GetPrimarySsrcs() const {
  const SsrcGroup* sim = get_ssrc_group(kSimSsrcGroupSemantics);
  if (sim)
    return sim->ssrcs;
  if (ssrcs.empty())
    return {};
  return {ssrcs[0]};
}

bool StreamParams::GetSecondarySsrc(const std::string& semantics,
                                    uint32_t primary_ssrc,
                                    uint32_t* secondary_ssrc) const {
  for (const SsrcGroup& group : ssrc_groups) {
    // The primary has to be the group's first SSRC. For FID {1, 3}, asking with 1 gives 3, while
    // asking with 3 finds nothing. The size check keeps the reads of elements 0 and 1 in range.
    if (group.has_semantics(semantics) && group.ssrcs.size() >= 2 &&
        group.ssrcs[0] == primary_ssrc) {
      *secondary_ssrc = group.ssrcs[1];
      return true;
    }
  }
  return false;
}

bool StreamParams::AddSecondarySsrc(const std::string& semantics,
                                    uint32_t primary_ssrc,
                                    uint32_t secondary_ssrc) {
  if (!has_ssrc(primary_ssrc))
    return false;
  // add_ssrc skips an SSRC that is already listed, but the group below is appended on every
  // successful call.
  add_ssrc(secondary_ssrc);
  ssrc_groups.emplace_back(semantics,
                           std::vector<uint32_t>{primary_ssrc, secondary_ssrc});
  return true;
}

bool StreamParams::operator==(const StreamParams& other) const {
  return id == other.id && ssrcs == other.ssrcs &&
         ssrc_groups == other.ssrc_groups && cname == other.cname &&
         stream_ids == other.stream_ids;
}

// Gives, for example,
// {id:t;ssrcs:[1,2];ssrc_groups:{semantics:FID;ssrcs:[1,2]};cname:c;stream_ids:s;}.
std::string StreamParams::ToString() const {
  std::ostringstream os;
  os << "{id:" << id << ";ssrcs:[";
  for (size_t i = 0; i < ssrcs.size(); ++i)
    os << (i ? "," : "") << ssrcs[i];
  os << "];ssrc_groups:";
  for (const SsrcGroup& group : ssrc_groups) {
    os << "{semantics:" << group.semantics << ";ssrcs:[";
    for (size_t i = 0; i < group.ssrcs.size(); ++i)
      os << (i ? "," : "") << group.ssrcs[i];
    os << "]}";
  }
  os << ";cname:" << cname << ";stream_ids:";
  for (size_t i = 0; i < stream_ids.size(); ++i)
    os << (i ? "," : "") << stream_ids[i];
  os << ";}";
  return os.str();
}

const char* ConnectionRoleToString(ConnectionRole role) {
  switch (role) {
    case ConnectionRole::kActive:
      return "active";
    case ConnectionRole::kPassive:
      return "passive";
    case ConnectionRole::kActpass:
      return "actpass";
    case ConnectionRole::kHoldconn:
      return "holdconn";
    // kNone shares the empty string with out-of-range values. With no default label, compilers can
    // warn when a new role is not handled.
    case ConnectionRole::kNone:
      break;
  }
  return "";
}

bool StringToConnectionRole(const std::string& text, ConnectionRole* role) {
  // kNone is left out on purpose of matching: its text is empty, so empty input would otherwise
  // count as a valid role. Unknown text returns false and leaves `role` as it was.
  static const ConnectionRole kRoles[] = {
      ConnectionRole::kActive, ConnectionRole::kPassive,
      ConnectionRole::kActpass, ConnectionRole::kHoldconn};
  for (ConnectionRole candidate : kRoles) {
    if (strcasecmp(text.c_str(), ConnectionRoleToString(candidate)) == 0) {
      *role = candidate;
      return true;
    }
  }
  return false;
}

bool TransportDescription::HasOption(const std::string& option) const {
  return std::find(transport_options.begin(), transport_options.end(),
                   option) != transport_options.end();
}

// Strings are compared as written, so fingerprints that differ just in letter case, or the same
// options in another order, make the descriptions unequal.
bool TransportDescription::operator==(const TransportDescription& other) const {
  return transport_options == other.transport_options &&
         ice_ufrag == other.ice_ufrag && ice_pwd == other.ice_pwd &&
         ice_mode == other.ice_mode &&
         connection_role == other.connection_role &&
         fingerprint == other.fingerprint;
}

MediaContentDescription::MediaContentDescription(MediaType type)
    : type_(type) {}

bool MediaContentDescription::is_rtp() const {
  // A substring test, because the profile may have a prefix: both "RTP/SAVPF" and
  // "UDP/TLS/RTP/SAVPF" match, while "UDP/DTLS/SCTP" does not.
  return protocol_.find("RTP/") != std::string::npos;
}

const SdpCodec* MediaContentDescription::FindCodecById(int payload_type) const {
  for (const SdpCodec& codec : codecs_) {
    if (codec.id == payload_type)
      return &codec;
  }
  return nullptr;
}

// Lets the caller edit the codec in place. The pointer holds until codecs_ is replaced or grows.
SdpCodec* MediaContentDescription::FindCodecById(int payload_type) {
  for (SdpCodec& codec : codecs_) {
    if (codec.id == payload_type)
      return &codec;
  }
  return nullptr;
}

const SdpCodec* MediaContentDescription::FindCodecByName(
    const char* name) const {
  for (const SdpCodec& codec : codecs_) {
    if (codec.IsNamed(name))
      return &codec;
  }
  return nullptr;
}

const StreamParams* MediaContentDescription::FindStreamById(
    const std::string& track_id) const {
  for (const StreamParams& stream : streams_) {
    if (stream.id == track_id)
      return &stream;
  }
  return nullptr;
}

// Searches each stream's full SSRC list, so an RTX or FEC SSRC leads to the same sender as its
// primary.
const StreamParams* MediaContentDescription::FindStreamBySsrc(
    uint32_t ssrc) const {
  for (const StreamParams& stream : streams_) {
    if (stream.has_ssrc(ssrc))
      return &stream;
  }
  return nullptr;
}

bool MediaContentDescription::operator==(
    const MediaContentDescription& other) const {
  return type_ == other.type_ && protocol_ == other.protocol_ &&
         direction_ == other.direction_ && rtcp_mux_ == other.rtcp_mux_ &&
         rtcp_reduced_size_ == other.rtcp_reduced_size_ &&
         bandwidth_kbps_ == other.bandwidth_kbps_ &&
         connection_address_ == other.connection_address_ &&
         codecs_ == other.codecs_ && extensions_ == other.extensions_ &&
         streams_ == other.streams_ && formats_ == other.formats_ &&
         extmap_allow_mixed_ == other.extmap_allow_mixed_;
}

ContentInfo::ContentInfo(const std::string& name,
                         std::unique_ptr<MediaContentDescription> description)
    : name(name), description(std::move(description)) {}

// Written out because unique_ptr cannot be copied; the media description is duplicated, so the two
// contents share nothing. A field added to ContentInfo has to be added here too, or copies will
// silently reset it to its default.
ContentInfo::ContentInfo(const ContentInfo& other)
    : name(other.name),
      rejected(other.rejected),
      bundle_only(other.bundle_only),
      description(other.description ? std::make_unique<MediaContentDescription>(
                                          *other.description)
                                    : nullptr) {}

ContentInfo& ContentInfo::operator=(const ContentInfo& other) {
  if (this != &other) {
    // The copy is made before *this is touched, so an exception while allocating leaves the target
    // unchanged. Moving from the copy picks the move assignment, not this operator again.
    ContentInfo copy(other);
    *this = std::move(copy);
  }
  return *this;
}

bool ContentGroup::HasContentName(const std::string& name) const {
  return std::find(content_names.begin(), content_names.end(), name) !=
         content_names.end();
}

std::unique_ptr<SessionDescription> SessionDescription::Clone() const {
  // The copy is deep, as ContentInfo duplicates its media description. transport_index_ stays
  // valid in the clone because it holds positions, not pointers.
  return std::make_unique<SessionDescription>(*this);
}

void SessionDescription::AddContent(
    const std::string& name,
    std::unique_ptr<MediaContentDescription> description,
    bool rejected) {
  // Names are not checked for duplicates; a lookup by name returns the earliest. Growth moves the
  // ContentInfo objects, so pointers to them go stale, but the media descriptions stay at their
  // heap addresses.
  contents_.emplace_back(name, std::move(description));
  contents_.back().rejected = rejected;
}

const ContentInfo* SessionDescription::GetContentByName(
    const std::string& name) const {
  for (const ContentInfo& content : contents_) {
    if (content.name == name)
      return &content;
  }
  return nullptr;
}

ContentInfo* SessionDescription::GetContentByName(const std::string& name) {
  for (ContentInfo& content : contents_) {
    if (content.name == name)
      return &content;
  }
  return nullptr;
}

const ContentInfo* SessionDescription::FirstContentByType(
    MediaType type) const {
  for (const ContentInfo& content : contents_) {
    // A content may have no description, so that is tested first. Rejected contents are not
    // skipped; callers have to check the flag.
    if (content.description && content.description->type() == type)
      return &content;
  }
  return nullptr;
}

const MediaContentDescription* SessionDescription::GetMediaDescriptionByName(
    const std::string& name) const {
  const ContentInfo* content = GetContentByName(name);
  // Null means either that no content has this name or that it has no description.
  return content ? content->media_description() : nullptr;
}

void SessionDescription::AddTransportInfo(const TransportInfo& info) {
  // emplace tries to record the position the new entry would take and does nothing when the name
  // is known. With audio at 0 and video at 1, adding audio again leaves the index alone and
  // overwrites entry 0. So each name has one entry, and first-insertion order is kept.
  auto inserted =
      transport_index_.emplace(info.content_name, transport_infos_.size());
  if (inserted.second)
    transport_infos_.push_back(info);
  else
    transport_infos_[inserted.first->second] = info;
}

const TransportInfo* SessionDescription::GetTransportInfoByName(
    const std::string& name) const {
  auto found = transport_index_.find(name);
  return found == transport_index_.end() ? nullptr
                                         : &transport_infos_[found->second];
}

// The entry may be edited through this pointer, but its content_name must not change: the index
// would still list it under the old name.
TransportInfo* SessionDescription::GetTransportInfoByName(
    const std::string& name) {
  auto found = transport_index_.find(name);
  return found == transport_index_.end() ? nullptr
                                         : &transport_infos_[found->second];
}

const ContentGroup* SessionDescription::GetGroupByName(
    const std::string& semantics) const {
  for (const ContentGroup& group : groups_) {
    if (group.semantics == semantics)
      return &group;
  }
  return nullptr;
}

bool SessionDescription::operator==(const SessionDescription& other) const {
  // Sizes are compared first so that the loops below can index both sides with one counter.
  // transport_index_ is left out, being derived from transport_infos_.
  if (contents_.size() != other.contents_.size() ||
      transport_infos_.size() != other.transport_infos_.size() ||
      !(groups_ == other.groups_) || msid_supported_ != other.msid_supported_ ||
      extmap_allow_mixed_ != other.extmap_allow_mixed_) {
    return false;
  }
  for (size_t i = 0; i < contents_.size(); ++i) {
    const ContentInfo& a = contents_[i];
    const ContentInfo& b = other.contents_[i];
    if (a.name != b.name || a.rejected != b.rejected ||
        a.bundle_only != b.bundle_only ||
        !ContentsEqual(a.description, b.description)) {
      return false;
    }
  }
  // Compared by position, so the same transports added in another order make the sessions unequal.
  for (size_t i = 0; i < transport_infos_.size(); ++i) {
    if (transport_infos_[i].content_name !=
            other.transport_infos_[i].content_name ||
        !(transport_infos_[i].description ==
          other.transport_infos_[i].description)) {
      return false;
    }
  }
  return true;
}

}  // namespace cricket
