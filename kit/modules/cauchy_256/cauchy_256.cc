#include "modules/cauchy_256/cauchy_256.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "modules/cauchy_256/cauchy_256_matrix.h"
#include "modules/cauchy_256/gf256.h"
#include "modules/cauchy_256/gf256_block.h"

namespace webrtc {
namespace {

constexpr int kSubBlocks = 8;
// From this many recovery rows on, a data block is first expanded into the
// XOR combinations of its sub-block nibbles.
constexpr int kWindowMinRows = 5;
constexpr int kMaxUnknowns = kSubBlocks * kCauchyMaxRecoveryBlocks;

bool ShapeIsValid(int k, int m, int block_bytes) {
  return k >= 1 && k <= kCauchyMaxDataBlocks && m >= 1 &&
         m <= kCauchyMaxRecoveryBlocks && block_bytes >= 0;
}

// e * 2^r for r = 0..7: output sub-block r of e * D is the XOR of the input
// sub-blocks b whose bit is set in entry r.
std::array<uint8_t, kSubBlocks> SubBlockMasks(uint8_t element) {
  std::array<uint8_t, kSubBlocks> masks;
  masks[0] = element;
  for (int r = 1; r < kSubBlocks; ++r)
    masks[r] = gf256_mul(masks[r - 1], 2);
  return masks;
}

// The 4-bit window: for each data block, every XOR combination of
// sub-blocks 0..3 and of sub-blocks 4..7, so that one element contributes at
// most two sources to each output sub-block.
class NibbleWindow {
 public:
  NibbleWindow(size_t sub_bytes, int blocks)
      : sub_bytes_(sub_bytes),
        scratch_(new uint8_t[blocks * kCombinations * 2 * sub_bytes]),
        sources_(blocks) {}

  void Load(int index, const uint8_t* data) {
    for (int half = 0; half < 2; ++half) {
      const uint8_t* first = data + half * 4 * sub_bytes_;
      uint8_t* combinations =
          scratch_.get() + (index * 2 + half) * kCombinations * sub_bytes_;
      gf256_block_nibble_combinations(first, sub_bytes_, combinations);
      Sources& sources = sources_[index][half];
      sources[0] = nullptr;
      for (int nibble = 1; nibble < 16; ++nibble) {
        if ((nibble & (nibble - 1)) == 0) {
          int b = 0;
          while ((1 << b) != nibble)
            ++b;
          sources[nibble] = first + b * sub_bytes_;
        } else {
          sources[nibble] = combinations;
          combinations += sub_bytes_;
        }
      }
    }
  }

  // The XOR of the sub-blocks of `half` selected by `nibble`; null for 0.
  const uint8_t* Combination(int index, int half, int nibble) const {
    return sources_[index][half][nibble];
  }

 private:
  // Nibbles with two or more bits set.
  static constexpr int kCombinations = 11;
  using Sources = std::array<const uint8_t*, 16>;

  const size_t sub_bytes_;
  std::unique_ptr<uint8_t[]> scratch_;
  std::vector<std::array<Sources, 2>> sources_;
};

// One product term set: outputs[t] (accumulate ? ^= : =) the sum over d of
// element(rows[t], columns[d]) * data[d], computed as one XOR sum of source
// sub-blocks per output sub-block.
struct ProductJob {
  const CauchyMatrix* matrix;
  const uint8_t* const* data;
  const int* columns;
  int data_count;
  uint8_t* const* outputs;
  const int* rows;
  int output_count;
  size_t bytes;
  bool use_window;
  bool accumulate;
};

// Width of the column stripes in which the XOR sums run, so that the
// stripe of every source stays in the first-level cache.
constexpr size_t kStripeBytes = 64;

void RunProducts(const ProductJob& job) {
  const size_t sub_bytes = job.bytes / kSubBlocks;
  std::unique_ptr<NibbleWindow> window;
  if (job.use_window) {
    window = std::make_unique<NibbleWindow>(sub_bytes, job.data_count);
    for (int d = 0; d < job.data_count; ++d)
      window->Load(d, job.data[d]);
  }
  // The sources of every output sub-block, listed once and reused by every
  // stripe.
  const int max_outputs = kSubBlocks * job.output_count;
  std::vector<uint8_t*> outputs(max_outputs);
  std::vector<int> first_source(max_outputs + 1);
  std::vector<const uint8_t*> sources((window ? 2 : kSubBlocks) * max_outputs *
                                      job.data_count);
  std::vector<std::array<uint8_t, kSubBlocks>> masks(job.data_count);
  int output_count = 0;
  int source_count = 0;
  for (int t = 0; t < job.output_count; ++t) {
    if (job.rows[t] == 0) {
      // The parity row: a plain XOR of whole blocks.
      gf256_block_xor_sum(job.outputs[t], job.data, job.data_count, 0,
                          job.bytes, job.accumulate);
      continue;
    }
    for (int d = 0; d < job.data_count; ++d)
      masks[d] =
          SubBlockMasks(job.matrix->Element(job.rows[t], job.columns[d]));
    for (int r = 0; r < kSubBlocks; ++r) {
      first_source[output_count] = source_count;
      outputs[output_count++] = job.outputs[t] + r * sub_bytes;
      for (int d = 0; d < job.data_count; ++d) {
        const uint8_t mask = masks[d][r];
        if (window) {
          const uint8_t* low = window->Combination(d, 0, mask & 0x0f);
          const uint8_t* high = window->Combination(d, 1, mask >> 4);
          sources[source_count] = low;
          source_count += low != nullptr;
          sources[source_count] = high;
          source_count += high != nullptr;
          continue;
        }
        for (int b = 0; b < kSubBlocks; ++b) {
          if (mask & (1 << b))
            sources[source_count++] = job.data[d] + b * sub_bytes;
        }
      }
    }
  }
  first_source[output_count] = source_count;
  for (size_t offset = 0; offset < sub_bytes; offset += kStripeBytes) {
    const size_t width = std::min(kStripeBytes, sub_bytes - offset);
    for (int o = 0; o < output_count; ++o) {
      gf256_block_xor_sum(outputs[o], sources.data() + first_source[o],
                          first_source[o + 1] - first_source[o], offset, width,
                          job.accumulate);
    }
  }
}

bool RowsAreValid(int k, int m, const CauchyBlock* blocks) {
  uint64_t seen = 0;
  for (int i = 0; i < k; ++i) {
    const int row = blocks[i].row;
    if (row >= k + m || (seen & (uint64_t{1} << row)))
      return false;
    seen |= uint64_t{1} << row;
  }
  return true;
}

// m = 1: the only recovery row is the parity, so the one missing block is the
// XOR of all the others.
int RecoverWithParity(int k, CauchyBlock* blocks, size_t bytes) {
  int parity = -1;
  uint64_t present = 0;
  for (int i = 0; i < k; ++i) {
    if (blocks[i].row >= k && parity < 0)
      parity = i;
    else
      present |= uint64_t{1} << blocks[i].row;
  }
  if (parity < 0)
    return 0;
  for (int i = 0; i < k; ++i) {
    if (i != parity)
      gf256_block_xor(blocks[parity].data, blocks[i].data, bytes);
  }
  int missing = 0;
  while (present & (uint64_t{1} << missing))
    ++missing;
  blocks[parity].row = static_cast<uint8_t>(missing);
  return 0;
}

// One GF(2) equation over the 8n unknown sub-blocks.
struct BitRow {
  uint64_t words[2] = {0, 0};
  bool Test(int bit) const { return (words[bit >> 6] >> (bit & 63)) & 1; }
  void Set(int bit) { words[bit >> 6] |= uint64_t{1} << (bit & 63); }
  void Xor(const BitRow& other) {
    words[0] ^= other.words[0];
    words[1] ^= other.words[1];
  }
};

class Decoder {
 public:
  Decoder(int k, int m, CauchyBlock* blocks, size_t bytes)
      : k_(k), blocks_(blocks), bytes_(bytes), matrix_(k, m) {}

  // Returns false when the recovery blocks are not in the array; true with
  // the data and recovery lists split otherwise.
  bool Split() {
    uint64_t present = 0;
    for (int i = 0; i < k_; ++i) {
      if (blocks_[i].row < k_) {
        received_[received_count_++] = &blocks_[i];
        present |= uint64_t{1} << blocks_[i].row;
      } else {
        recovery_[recovery_count_++] = &blocks_[i];
      }
    }
    int count = 0;
    for (int j = 0; j < k_ && count < recovery_count_; ++j) {
      if (!(present & (uint64_t{1} << j)))
        missing_[count++] = j;
    }
    return recovery_count_ > 0;
  }

  // Takes the received data out of every recovery block, leaving each one a
  // combination of the missing data blocks alone.
  void EliminateReceivedData() {
    const uint8_t* data[kCauchyMaxDataBlocks];
    int columns[kCauchyMaxDataBlocks];
    uint8_t* outputs[kCauchyMaxDataBlocks];
    int rows[kCauchyMaxDataBlocks];
    for (int d = 0; d < received_count_; ++d) {
      data[d] = received_[d]->data;
      columns[d] = received_[d]->row;
    }
    for (int t = 0; t < recovery_count_; ++t) {
      outputs[t] = recovery_[t]->data;
      rows[t] = recovery_[t]->row - k_;
    }
    if (received_count_ == 0)
      return;
    RunProducts({&matrix_, data, columns, received_count_, outputs, rows,
                 recovery_count_, bytes_, recovery_count_ >= kWindowMinRows,
                 /*accumulate=*/true});
  }

  // Gauss-Jordan elimination over GF(2) on the 8n sub-block equations; every
  // row operation is applied to the sub-blocks too. Leaves sub-block b of the
  // c-th missing data block in sub-block b of the c-th recovery block.
  bool Solve() {
    const int unknowns = kSubBlocks * recovery_count_;
    const size_t sub_bytes = bytes_ / kSubBlocks;
    BuildEquations();
    for (int u = 0; u < unknowns; ++u) {
      int pivot = u;
      while (pivot < unknowns && !equations_[pivot].Test(u))
        ++pivot;
      if (pivot == unknowns)
        return false;
      if (pivot != u) {
        std::swap(equations_[pivot], equations_[u]);
        gf256_block_swap(SubBlock(pivot), SubBlock(u), sub_bytes);
      }
      for (int q = 0; q < unknowns; ++q) {
        if (q != u && equations_[q].Test(u)) {
          equations_[q].Xor(equations_[u]);
          gf256_block_xor(SubBlock(q), SubBlock(u), sub_bytes);
        }
      }
    }
    for (int c = 0; c < recovery_count_; ++c)
      recovery_[c]->row = static_cast<uint8_t>(missing_[c]);
    return true;
  }

 private:
  // Equation 8t + s is sub-block s of the t-th recovery block; unknown
  // 8c + b is sub-block b of the c-th missing data block.
  void BuildEquations() {
    for (int t = 0; t < recovery_count_; ++t) {
      const int row = recovery_[t]->row - k_;
      for (int c = 0; c < recovery_count_; ++c) {
        const auto masks = SubBlockMasks(matrix_.Element(row, missing_[c]));
        for (int s = 0; s < kSubBlocks; ++s) {
          BitRow& equation = equations_[t * kSubBlocks + s];
          if (c == 0)
            equation = BitRow();
          for (int b = 0; b < kSubBlocks; ++b) {
            if (masks[s] & (1 << b))
              equation.Set(c * kSubBlocks + b);
          }
        }
      }
    }
  }

  uint8_t* SubBlock(int equation) {
    return recovery_[equation / kSubBlocks]->data +
           (equation % kSubBlocks) * (bytes_ / kSubBlocks);
  }

  const int k_;
  CauchyBlock* const blocks_;
  const size_t bytes_;
  const CauchyMatrix matrix_;
  CauchyBlock* received_[kCauchyMaxDataBlocks];
  CauchyBlock* recovery_[kCauchyMaxDataBlocks];
  int missing_[kCauchyMaxDataBlocks];
  int received_count_ = 0;
  int recovery_count_ = 0;
  BitRow equations_[kMaxUnknowns];
};

}  // namespace

int cauchy_256_setup(int version) {
  if (version != 2)
    return -1;
  Gf256GetTables();
  return 0;
}

int cauchy_256_encode(int k,
                      int m,
                      const uint8_t* const* data,
                      uint8_t* recovery,
                      int block_bytes) {
  if (!data || !recovery || !ShapeIsValid(k, m, block_bytes))
    return -1;
  const size_t bytes = static_cast<size_t>(block_bytes);
  if (k == 1) {
    for (int i = 0; i < m; ++i)
      std::memcpy(recovery + i * bytes, data[0], bytes);
    return 0;
  }
  gf256_block_xor_sum(recovery, data, k, 0, bytes, /*accumulate=*/false);
  if (m == 1)
    return 0;
  if (bytes % kSubBlocks != 0)
    return -1;

  const CauchyMatrix matrix(k, m);
  int columns[kCauchyMaxDataBlocks];
  for (int j = 0; j < k; ++j)
    columns[j] = j;
  uint8_t* outputs[kCauchyMaxRecoveryBlocks];
  int rows[kCauchyMaxRecoveryBlocks];
  for (int i = 1; i < m; ++i) {
    outputs[i - 1] = recovery + i * bytes;
    rows[i - 1] = i;
  }
  RunProducts({&matrix, data, columns, k, outputs, rows, m - 1, bytes,
               m >= kWindowMinRows, /*accumulate=*/false});
  return 0;
}

int cauchy_256_recover(int k, int m, CauchyBlock* blocks, int block_bytes) {
  if (!blocks || !ShapeIsValid(k, m, block_bytes) ||
      !RowsAreValid(k, m, blocks)) {
    return -1;
  }
  const size_t bytes = static_cast<size_t>(block_bytes);
  if (k == 1) {
    blocks[0].row = 0;
    return 0;
  }
  if (m == 1)
    return RecoverWithParity(k, blocks, bytes);

  Decoder decoder(k, m, blocks, bytes);
  if (!decoder.Split())
    return 0;
  if (bytes % kSubBlocks != 0)
    return -1;
  decoder.EliminateReceivedData();
  return decoder.Solve() ? 0 : -1;
}

}  // namespace webrtc
