#include "modules/cauchy_256/cauchy_256.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "modules/cauchy_256/cauchy_256_matrix.h"
#include "modules/cauchy_256/gf256.h"
#include "modules/cauchy_256/gf256_block.h"
#include "modules/cauchy_256/gf256_gfni.h"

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
const uint8_t* SubBlockMasks(uint8_t element) {
  return Gf256GetTables().shifted[element];
}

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

// The 4-bit window: each data block is first expanded into the table of all
// XOR combinations of its sub-blocks 0..3 and the one of sub-blocks 4..7, so
// that an element adds exactly two table entries to each output sub-block,
// whatever its bits.
void RunWindowProducts(const ProductJob& job,
                       const std::vector<int>& outputs,
                       const std::vector<uint8_t>& masks) {
  const size_t sub_bytes = job.bytes / kSubBlocks;
  // The tables of one stripe of every data block, entries kStripeBytes
  // apart: small enough to stay in the first-level cache while every output
  // sub-block of the stripe is summed from them.
  const size_t tables_bytes = job.data_count * 32 * kStripeBytes;
  std::unique_ptr<uint8_t[]> storage(new uint8_t[tables_bytes + 63]);
  uint8_t* tables = reinterpret_cast<uint8_t*>(
      (reinterpret_cast<uintptr_t>(storage.get()) + 63) & ~uintptr_t{63});
  for (size_t offset = 0; offset < sub_bytes; offset += kStripeBytes) {
    const size_t width = std::min(kStripeBytes, sub_bytes - offset);
    for (int d = 0; d < job.data_count; ++d) {
      uint8_t* table = tables + 32 * d * kStripeBytes;
      gf256_block_nibble_table(job.data[d], sub_bytes, offset, width, table,
                               kStripeBytes);
      gf256_block_nibble_table(job.data[d] + 4 * sub_bytes, sub_bytes, offset,
                               width, table + 16 * kStripeBytes, kStripeBytes);
    }
    // All eight sub-blocks of an output in one call.
    for (int t : outputs) {
      gf256_block_window_sum(job.outputs[t] + offset, sub_bytes, kSubBlocks,
                             tables, kStripeBytes,
                             &masks[t * kSubBlocks * job.data_count],
                             job.data_count, width, job.accumulate);
    }
  }
}

// The 4-bit window in register-blocked strips over every output of the job,
// where the block operations have such a kernel; false when they have none.
bool RunStripProducts(const ProductJob& job) {
  uint8_t elements[kCauchyMaxRecoveryBlocks * kCauchyMaxDataBlocks];
  for (int t = 0; t < job.output_count; ++t) {
    job.matrix->CopyRow(job.rows[t], job.columns, job.data_count,
                        &elements[t * job.data_count]);
  }
  return gf256_block_product_sum(job.data, job.data_count, elements,
                                 job.outputs, job.output_count,
                                 job.bytes / kSubBlocks, job.accumulate);
}

// One sub-block XOR per set bit.
void RunPlainProducts(const ProductJob& job,
                      const std::vector<int>& outputs,
                      const std::vector<uint8_t>& masks) {
  const size_t sub_bytes = job.bytes / kSubBlocks;
  std::vector<const uint8_t*> sources(kSubBlocks * job.data_count);
  for (int t : outputs) {
    for (int r = 0; r < kSubBlocks; ++r) {
      const uint8_t* row_masks = &masks[(t * kSubBlocks + r) * job.data_count];
      int count = 0;
      for (int d = 0; d < job.data_count; ++d) {
        for (int b = 0; b < kSubBlocks; ++b) {
          if (row_masks[d] & (1 << b))
            sources[count++] = job.data[d] + b * sub_bytes;
        }
      }
      gf256_block_xor_sum(job.outputs[t] + r * sub_bytes, sources.data(), count,
                          0, sub_bytes, job.accumulate);
    }
  }
}

// One affine instruction per product on 64 bytes, with every output of the
// job, the parity row included, summed in one pass over the data.
void RunGfniProducts(const ProductJob& job) {
  uint8_t elements[kCauchyMaxRecoveryBlocks * kCauchyMaxDataBlocks];
  for (int t = 0; t < job.output_count; ++t) {
    job.matrix->CopyRow(job.rows[t], job.columns, job.data_count,
                        &elements[t * job.data_count]);
  }
  gf256_gfni_product_sum(job.data, job.data_count, elements, job.outputs,
                         job.output_count, job.bytes, job.accumulate);
}

void RunProducts(const ProductJob& job) {
  if (gf256_gfni_supported()) {
    RunGfniProducts(job);
    return;
  }
  // The strip kernels sum the parity row while they build their tables.
  if (job.use_window && RunStripProducts(job))
    return;
  std::vector<int> outputs;
  for (int t = 0; t < job.output_count; ++t) {
    if (job.rows[t] == 0) {
      // The parity row: a plain XOR of whole blocks.
      gf256_block_xor_sum(job.outputs[t], job.data, job.data_count, 0,
                          job.bytes, job.accumulate);
    } else {
      outputs.push_back(t);
    }
  }
  if (outputs.empty())
    return;
  // masks[(t * 8 + r) * data_count + d]: which sub-blocks of data block d go
  // into output sub-block r of output t.
  std::vector<uint8_t> masks(job.output_count * kSubBlocks * job.data_count);
  for (int t : outputs) {
    for (int d = 0; d < job.data_count; ++d) {
      const uint8_t* shifted =
          SubBlockMasks(job.matrix->Element(job.rows[t], job.columns[d]));
      for (int r = 0; r < kSubBlocks; ++r)
        masks[(t * kSubBlocks + r) * job.data_count + d] = shifted[r];
    }
  }
  if (job.use_window)
    RunWindowProducts(job, outputs, masks);
  else
    RunPlainProducts(job, outputs, masks);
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
  if (m == 1 || bytes % kSubBlocks != 0) {
    // The parity row needs no sub-blocks; it is written even when the size
    // refuses the other rows.
    gf256_block_xor_sum(recovery, data, k, 0, bytes, /*accumulate=*/false);
    return m == 1 ? 0 : -1;
  }

  uint8_t* outputs[kCauchyMaxRecoveryBlocks];
  for (int i = 0; i < m; ++i)
    outputs[i] = recovery + i * bytes;
  // The fixed matrices (m <= 6) have kernels of their own on some paths.
  if (m >= kWindowMinRows && !gf256_gfni_supported() &&
      gf256_block_fixed_rows_encode(m, data, k, outputs, bytes / kSubBlocks)) {
    return 0;
  }
  const CauchyMatrix matrix(k, m);
  int columns[kCauchyMaxDataBlocks];
  for (int j = 0; j < k; ++j)
    columns[j] = j;
  int rows[kCauchyMaxRecoveryBlocks];
  for (int i = 0; i < m; ++i)
    rows[i] = i;
  RunProducts({&matrix, data, columns, k, outputs, rows, m, bytes,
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
