/*
 * Tests an erasure code over GF(256) from the bottom up: first the arithmetic tables, then the
 * matrices, then encoding and recovery of whole blocks. Rows 0 to k - 1 name data blocks and rows
 * k to k + m - 1 name recovery blocks, and any k of them should give the data back. The matrix
 * tests show why that holds, by looking for singular square parts; the code tests show it on
 * bytes, by dropping blocks, decoding in place and comparing with the source. Random data comes
 * from fixed seeds, so a failure repeats.
 */
#include "modules/cauchy_256/cauchy_256.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "modules/cauchy_256/cauchy_256_matrix.h"
#include "modules/cauchy_256/gf256.h"
#include "rtc_base/random.h"

namespace webrtc {
namespace {

using Blocks = std::vector<std::vector<uint8_t>>;

Blocks RandomBlocks(int count, int bytes, uint64_t seed) {
  Random random(seed);
  Blocks blocks(count, std::vector<uint8_t>(bytes));
  for (auto& block : blocks) {
    for (auto& byte : block)
      byte = random.Rand<uint8_t>();
  }
  return blocks;
}

// The pointers are borrowed: they hold only while `blocks` lives and its vectors are not resized.
std::vector<const uint8_t*> Pointers(const Blocks& blocks) {
  std::vector<const uint8_t*> pointers;
  for (const auto& block : blocks)
    pointers.push_back(block.data());
  return pointers;
}

// Returns the m recovery blocks back to back, so block i starts at i * bytes. The temporary
// pointer list lives until the encode call has returned.
std::vector<uint8_t> Encode(const Blocks& data, int m, int bytes) {
  std::vector<uint8_t> recovery(m * bytes);
  EXPECT_EQ(0,
            cauchy_256_encode(static_cast<int>(data.size()), m,
                              Pointers(data).data(), recovery.data(), bytes));
  return recovery;
}

// Decodes from the blocks named by `rows` (k of them) and checks that every
// data block comes back.
void ExpectRecovers(const Blocks& data,
                    const std::vector<uint8_t>& recovery,
                    int m,
                    int bytes,
                    const std::vector<int>& rows) {
  const int k = static_cast<int>(data.size());
  // Copies, because recovery overwrites the blocks in place and the originals are needed for the
  // comparison.
  Blocks received;
  std::vector<CauchyBlock> blocks;
  for (int row : rows) {
    // Rows from k up are recovery blocks: with k = 5, row 5 is the first one, at offset 0.
    if (row < k) {
      received.push_back(data[row]);
    } else {
      const uint8_t* start = recovery.data() + (row - k) * bytes;
      received.emplace_back(start, start + bytes);
    }
  }
  for (size_t i = 0; i < rows.size(); ++i)
    blocks.push_back({received[i].data(), static_cast<uint8_t>(rows[i])});
  ASSERT_EQ(0, cauchy_256_recover(k, m, blocks.data(), bytes));
  // Recovery rewrites `row` to the data row a block now holds. The order is not assumed, so each
  // block is compared with the data its own row names, and k distinct rows prove that none came
  // back twice.
  std::set<int> seen;
  for (const CauchyBlock& block : blocks) {
    ASSERT_LT(block.row, k);
    seen.insert(block.row);
    ASSERT_EQ(0, std::memcmp(block.data, data[block.row].data(), bytes))
        << "row " << int{block.row};
  }
  EXPECT_EQ(static_cast<size_t>(k), seen.size());
}

TEST(Gf256Test, TablesFollowThePolynomialAndGenerator) {
  EXPECT_EQ(0, cauchy_256_setup(2));
  EXPECT_EQ(-1, cauchy_256_setup(1));
  EXPECT_EQ(-1, cauchy_256_setup(3));
  const Gf256Tables& t = Gf256GetTables();
  // Zero has no logarithm. With 512, a sum of logarithms lands beyond index 510, where exp is
  // checked below to hold zeros.
  EXPECT_EQ(512, t.log[0]);
  // 255 serves as well as 0, since exp is 1 at both. The largest sum for non-zero factors is then
  // 255 + 255 = 510, the last non-zero entry of exp.
  EXPECT_EQ(255, t.log[1]);
  EXPECT_EQ(1, t.log[2]);
  EXPECT_EQ(1, t.exp[0]);
  EXPECT_EQ(2, t.exp[1]);
  EXPECT_EQ(0x87, t.exp[8]);  // x^8 = x^7 + x^2 + x + 1.
  EXPECT_EQ(1, t.exp[255]);
  EXPECT_EQ(1, t.exp[510]);
  for (int i = 511; i < kGf256ExpTableSize; ++i)
    ASSERT_EQ(0, t.exp[i]) << i;
  EXPECT_EQ(0, t.inv[0]);
  // 195 is 0xC3; doubled it is 0x186, and reducing by the polynomial 0x187 leaves 1, so 2 and 195
  // are inverses.
  EXPECT_EQ(2, t.inv[195]);
  std::set<int> logs;
  for (int x = 2; x < 256; ++x) {
    ASSERT_EQ(x, t.exp[t.log[x]]);
    logs.insert(t.log[x]);
  }
  // 254 different logarithms for the values 2 to 255 show that the powers of 2 reach every
  // non-zero element.
  EXPECT_EQ(254u, logs.size());
  for (int x = 0; x < 256; ++x) {
    EXPECT_EQ(0, gf256_mul(x, 0));
    EXPECT_EQ(0, gf256_mul(0, x));
    // Division by zero is defined to give 0 and is not an error.
    EXPECT_EQ(0, gf256_div(x, 0));
    EXPECT_EQ(0, gf256_div(0, x));
  }
  for (int x = 1; x < 256; ++x) {
    EXPECT_EQ(1, gf256_mul(x, gf256_inv(x)));
    for (int y = 1; y < 256; ++y)
      ASSERT_EQ(x, gf256_mul(gf256_div(x, y), y)) << x << "/" << y;
  }
  EXPECT_EQ(gf256_mul(3, 2), 6);
  // The shift leaves eight bits: 0x100 ^ 0x187 = 0x87. The product 3 * 2 above needs no reduction.
  EXPECT_EQ(gf256_mul(0x80, 2), 0x87);
}

TEST(CauchyMatrixTest, SpotValues) {
  struct Case {
    int k, m, row, column;
    uint8_t expected;
  };
  const uint8_t y2 = 3;  // Y_2.
  // Up to m = 6 the expected values are literals from the fixed matrices; from m = 7 they follow
  // the formula. With X_0 = 1 and Y_1 = 194, 1 ^ 194 is 195, whose inverse is 2: hence the 2 at
  // row 1, column 0.
  const Case cases[] = {
      {46, 2, 0, 17, 1},
      {46, 2, 1, 0, 1},
      {46, 2, 1, 1, 195},
      {46, 2, 1, 45, 227},
      {46, 3, 2, 45, 160},
      {46, 4, 3, 0, 81},
      {46, 5, 4, 45, 218},
      {46, 6, 1, 0, 120},
      {46, 6, 5, 45, 136},
      // Computed rows: element(i, 0) = 1 / (1 + Y_i).
      {46, 7, 1, 0, 2},
      {20, 15, 1, 0, 2},
      {46, 9, 2, 0, gf256_inv(1 ^ y2)},
      {46, 7, 1, 1, gf256_div(88, 88 ^ 194)},
      {46, 15, 14, 45, gf256_div(49, 49 ^ 54)},
  };
  for (const Case& c : cases) {
    CauchyMatrix matrix(c.k, c.m);
    EXPECT_EQ(c.expected, matrix.Element(c.row, c.column))
        << "k " << c.k << " m " << c.m << " row " << c.row << " column "
        << c.column;
  }
}

// Every element of the computed rows is X_j / (X_j + Y_i) by the divide
// table: X_j is taken back from row 1 (e = x / (x + y) gives
// x = e * y / (e + 1)) and every other row checked against it.
TEST(CauchyMatrixTest, ComputedRowsAreTheQuotientsOfTheTable) {
  // Row i uses kY[i - 1]: row 0 is the parity row of ones and has no Y, so the loops below start
  // at row 1.
  const uint8_t kY[] = {194, 3,  163, 5,   9,   80,  130,
                        131, 64, 128, 226, 221, 111, 54};
  for (int m = 7; m <= kCauchyMaxRecoveryBlocks; ++m) {
    for (int k : {1, 20, kCauchyMaxDataBlocks}) {
      CauchyMatrix matrix(k, m);
      for (int j = 0; j < k; ++j) {
        const uint8_t e = matrix.Element(1, j);
        // With e = 1 the divisor e ^ 1 would be 0, the division would give 0, and X_j could not be
        // taken back.
        ASSERT_NE(1, e);
        // In column 0, e is 2: 2 * 194 = 3 and e ^ 1 = 3, so x = 3 / 3 = 1, the value expected of
        // X_0.
        const uint8_t x = gf256_div(gf256_mul(e, kY[0]), e ^ 1);
        EXPECT_EQ(j == 0 ? 1 : x, x);
        for (int i = 1; i < m; ++i) {
          ASSERT_EQ(gf256_div(x, x ^ kY[i - 1]), matrix.Element(i, j))
              << "k " << k << " m " << m << " row " << i << " column " << j;
        }
      }
    }
  }
}

// Walks every set of increasing columns of up to m columns and keeps the
// determinant of every row subset of the same size, extending them one
// column at a time by Laplace expansion along the new column (no signs in
// characteristic 2). Returns the number of singular square submatrices.
class SquareSubmatrixChecker {
 public:
  SquareSubmatrixChecker(int k, int m) : k_(k), m_(m), matrix_(k, m) {
    // Bit r of a mask stands for row r, and masks are grouped by how many rows they select. For m
    // = 2, masks 1 and 2 have size one and mask 3 has size two. The empty mask is left out; its
    // determinant is set in CountSingular.
    for (int mask = 1; mask < (1 << m); ++mask)
      masks_by_size_[__builtin_popcount(mask)].push_back(mask);
  }

  int CountSingular() {
    std::vector<uint8_t> dets(1 << m_, 0);
    // The empty determinant is 1, so at the first column each one-row determinant is just the
    // matrix element. The count is not reset, so a second call would add to the first.
    dets[0] = 1;
    Walk(0, 0, dets);
    return singular_;
  }

 private:
  // On entry, `dets` holds the determinants of all row sets of size `depth` for the columns chosen
  // so far. Each further column yields those of size depth + 1, which are passed down. Recursing
  // from column + 1 visits every column set once, and at depth m_ no larger square exists.
  void Walk(int next_column, int depth, const std::vector<uint8_t>& dets) {
    if (depth == m_)
      return;
    // Shared by all columns of this level without clearing: each column overwrites every mask of
    // size depth + 1, and the next level reads no others.
    std::vector<uint8_t> extended(1 << m_, 0);
    for (int column = next_column; column < k_; ++column) {
      for (int mask : masks_by_size_[depth + 1]) {
        uint8_t det = 0;
        for (int row = 0; row < m_; ++row) {
          if (mask & (1 << row)) {
            // The row is taken out of the mask to get its minor. For mask 3 the sum is element(0,
            // column) * dets[2] ^ element(1, column) * dets[1].
            det ^= gf256_mul(matrix_.Element(row, column),
                             dets[mask & ~(1 << row)]);
          }
        }
        extended[mask] = det;
        singular_ += det == 0;
      }
      Walk(column + 1, depth + 1, extended);
    }
  }

  const int k_;
  const int m_;
  const CauchyMatrix matrix_;
  // Indexed directly by the number of rows, hence one more entry than the largest m.
  std::vector<int> masks_by_size_[kCauchyMaxRecoveryBlocks + 1];
  int singular_ = 0;
};

// A singular part would be a pattern of losses that cannot be decoded. The walk goes through all
// columns; for m = 6 there are over nine million sets of six among the 46.
TEST(CauchyMatrixTest, EverySquareSubmatrixOfTheFixedMatricesIsNonSingular) {
  for (int m = 2; m <= 6; ++m) {
    SquareSubmatrixChecker checker(kCauchyMaxDataBlocks, m);
    EXPECT_EQ(0, checker.CountSingular()) << "m " << m;
  }
}

TEST(CauchyMatrixTest, ComputedMatricesHaveDistinctCauchyPoints) {
  // element(i, j) = X_j / (X_j + Y_i) is a Cauchy matrix, non-singular in
  // every square part, exactly when the X_j are distinct and differ from
  // 0 and every Y_i: recover each X_j from row 1 and check that.
  for (int m = 7; m <= kCauchyMaxRecoveryBlocks; ++m) {
    CauchyMatrix matrix(kCauchyMaxDataBlocks, m);
    for (int i = 1; i < m; ++i) {
      std::set<uint8_t> column_values;
      for (int j = 0; j < kCauchyMaxDataBlocks; ++j) {
        const uint8_t e = matrix.Element(i, j);
        // Zero would mean that X_j is 0 or equals Y_i, as the table's division by 0 also gives 0.
        ASSERT_NE(0, e) << "m " << m << " row " << i << " column " << j;
        // For a fixed non-zero Y_i, different X_j give different quotients, so distinct elements
        // across the row mean distinct X_j.
        column_values.insert(e);
      }
      EXPECT_EQ(static_cast<size_t>(kCauchyMaxDataBlocks), column_values.size())
          << "m " << m << " row " << i;
    }
    // Small squares of the computed rows, which the walk above covers for the
    // fixed matrices.
    SquareSubmatrixChecker checker(8, m);
    // Eight columns keep the number of column sets small even for the largest m, where a walk over
    // all columns would take far too long.
    EXPECT_EQ(0, checker.CountSingular()) << "m " << m;
  }
}

TEST(CauchyCodeTest, RecoversFromEveryChoiceOf20Of26Blocks) {
  // The algebra does not depend on the block size; small blocks keep the
  // 230230 decodes quick.
  constexpr int kK = 20, kM = 6, kBytes = 8;
  const Blocks data = RandomBlocks(kK, kBytes, 1);
  const std::vector<uint8_t> recovery = Encode(data, kM, kBytes);
  // Indexed by row number: the data blocks first, then the recovery blocks, as the decoder numbers
  // them.
  std::vector<const uint8_t*> sources = Pointers(data);
  for (int i = 0; i < kM; ++i)
    sources.push_back(recovery.data() + i * kBytes);
  // Refilled for each pattern, because recovery destroys the blocks it was given.
  std::vector<uint8_t> scratch(kK * kBytes);
  std::vector<bool> lost(kK + kM, false);
  // next_permutation visits every arrangement only from the lowest one, which has the six losses
  // last. There are 26! / (20! * 6!) = 230230 of them.
  std::fill(lost.end() - kM, lost.end(), true);
  int patterns = 0;
  int failures = 0;
  do {
    CauchyBlock blocks[kK];
    int count = 0;
    for (int row = 0; row < kK + kM; ++row) {
      if (lost[row])
        continue;
      uint8_t* block = scratch.data() + count * kBytes;
      std::memcpy(block, sources[row], kBytes);
      blocks[count++] = {block, static_cast<uint8_t>(row)};
    }
    bool ok = cauchy_256_recover(kK, kM, blocks, kBytes) == 0;
    uint32_t rows = 0;
    for (const CauchyBlock& block : blocks) {
      ok = ok && block.row < kK &&
           std::memcmp(block.data, data[block.row].data(), kBytes) == 0;
      rows |= 1u << block.row;
    }
    // Twenty blocks that together set all twenty low bits must each hold a different data row.
    ok = ok && rows == (1u << kK) - 1;
    failures += !ok;
    ++patterns;
  } while (std::next_permutation(lost.begin(), lost.end()));
  EXPECT_EQ(230230, patterns);
  EXPECT_EQ(0, failures);
}

TEST(CauchyCodeTest, RecoversRandomLossesAtFullBlockSize) {
  struct Shape {
    int k, m, bytes, trials;
  };
  const Shape shapes[] = {
      {20, 6, 1408, 30}, {46, 15, 1408, 60}, {46, 7, 1408, 20},
      {10, 3, 1408, 20}, {2, 2, 8, 10},      {46, 2, 64, 20},
  };
  Random random(7);
  for (const Shape& s : shapes) {
    const Blocks data = RandomBlocks(s.k, s.bytes, s.k * 100 + s.m);
    const std::vector<uint8_t> recovery = Encode(data, s.m, s.bytes);
    for (int trial = 0; trial < s.trials; ++trial) {
      std::vector<int> rows(s.k + s.m);
      std::iota(rows.begin(), rows.end(), 0);
      for (size_t i = rows.size() - 1; i > 0; --i)
        std::swap(rows[i], rows[random.Rand(0, static_cast<int>(i))]);
      // Keeping the first k of the shuffled k + m rows loses m blocks at random and also hands
      // over the rest in mixed order.
      rows.resize(s.k);
      SCOPED_TRACE(testing::Message() << "k " << s.k << " m " << s.m);
      ExpectRecovers(data, recovery, s.m, s.bytes, rows);
    }
  }
}

TEST(CauchyCodeTest, ParityRowIsTheXorOfAllDataForEveryM) {
  constexpr int kK = 9, kBytes = 24;
  const Blocks data = RandomBlocks(kK, kBytes, 3);
  std::vector<uint8_t> parity(kBytes, 0);
  for (const auto& block : data) {
    for (int i = 0; i < kBytes; ++i)
      parity[i] ^= block[i];
  }
  for (int m = 1; m <= kCauchyMaxRecoveryBlocks; ++m) {
    const std::vector<uint8_t> recovery = Encode(data, m, kBytes);
    // Compares only the first kBytes bytes, that is recovery block 0, however many blocks follow
    // it.
    EXPECT_TRUE(std::equal(parity.begin(), parity.end(), recovery.begin()))
        << "m " << m;
  }
}

TEST(CauchyCodeTest, SingleDataBlockIsCopied) {
  const Blocks data = RandomBlocks(1, 20, 4);
  const std::vector<uint8_t> recovery = Encode(data, 4, 20);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(
        std::equal(data[0].begin(), data[0].end(), recovery.begin() + i * 20));
  }
  // Bytes 40 to 59 are recovery block 2, whose row is k + 2 = 3 because k is 1. Recovery must
  // rename it to row 0.
  std::vector<uint8_t> copy(recovery.begin() + 40, recovery.begin() + 60);
  CauchyBlock block = {copy.data(), 3};
  EXPECT_EQ(0, cauchy_256_recover(1, 4, &block, 20));
  EXPECT_EQ(0, block.row);
  EXPECT_EQ(data[0], copy);
}

TEST(CauchyCodeTest, ParityOnlyCodeRestoresTheMissingBlock) {
  // No block-size rule applies to plain parity.
  constexpr int kK = 5, kBytes = 13;
  const Blocks data = RandomBlocks(kK, kBytes, 5);
  // The seven spare bytes show whether encoding writes beyond the single recovery block.
  std::vector<uint8_t> recovery(kBytes + 7, 0xee);
  ASSERT_EQ(0, cauchy_256_encode(kK, 1, Pointers(data).data(), recovery.data(),
                                 kBytes));
  EXPECT_EQ(0xee, recovery[kBytes]);  // Nothing past the one block.
  for (int lost = 0; lost < kK; ++lost) {
    std::vector<int> rows;
    // Row 5 is the parity block. Losing one data row leaves exactly the k = 5 blocks that decoding
    // needs.
    for (int row = 0; row <= kK; ++row) {
      if (row != lost)
        rows.push_back(row);
    }
    recovery.resize(kBytes);
    ExpectRecovers(data, recovery, 1, kBytes, rows);
  }
}

TEST(CauchyCodeTest, AllDataPresentChangesNothing) {
  constexpr int kK = 6, kBytes = 32;
  Blocks data = RandomBlocks(kK, kBytes, 6);
  const Blocks original = data;
  std::vector<CauchyBlock> blocks;
  // Handed over in reverse: the rows checked at the end show that complete data is neither sorted
  // nor renamed.
  for (int j = kK - 1; j >= 0; --j)
    blocks.push_back({data[j].data(), static_cast<uint8_t>(j)});
  EXPECT_EQ(0, cauchy_256_recover(kK, 3, blocks.data(), kBytes));
  EXPECT_EQ(original, data);
  for (int i = 0; i < kK; ++i)
    EXPECT_EQ(kK - 1 - i, blocks[i].row);
}

TEST(CauchyCodeTest, BlockSizeNotAMultipleOf8) {
  // 1404 is 175 * 8 + 4. With m = 3 such a size is refused, while the parity-only code accepts 13
  // bytes.
  constexpr int kK = 4, kBytes = 1404;
  const Blocks data = RandomBlocks(kK, kBytes, 8);
  std::vector<uint8_t> recovery(3 * kBytes, 0x55);
  EXPECT_EQ(-1, cauchy_256_encode(kK, 3, Pointers(data).data(), recovery.data(),
                                  kBytes));
  // The parity block is written before the size is checked.
  for (int i = 0; i < kBytes; ++i) {
    ASSERT_EQ(data[0][i] ^ data[1][i] ^ data[2][i] ^ data[3][i], recovery[i]);
  }
  // Nothing is written after the parity block. A caller that gets -1 here still finds the first
  // block of its buffer changed.
  EXPECT_EQ(0x55, recovery[kBytes]);

  Blocks received = {
      data[0], data[1], data[3],
      std::vector<uint8_t>(recovery.begin(), recovery.begin() + kBytes)};
  const Blocks before = received;
  std::vector<CauchyBlock> blocks = {{received[0].data(), 0},
                                     {received[1].data(), 1},
                                     {received[2].data(), 3},
                                     {received[3].data(), 5}};
  // Row 5 is 4 + 1, the second recovery block. The refusal must leave both the bytes and the row
  // numbers as they were.
  EXPECT_EQ(-1, cauchy_256_recover(kK, 3, blocks.data(), kBytes));
  EXPECT_EQ(before, received);
  EXPECT_EQ(5, blocks[3].row);
}

TEST(CauchyCodeTest, RefusesShapesAndRowsOutsideTheCode) {
  constexpr int kBytes = 16;
  // One block more than the largest k, so that k = 47 has real pointers. k = 242 would run past
  // them, so the shape must be refused before any pointer is read.
  const Blocks data = RandomBlocks(47, kBytes, 9);
  const auto pointers = Pointers(data);
  struct EncodeCase {
    int k, m;
  };
  // k + m = 257 lies beyond the 46 columns the tables reach.
  const EncodeCase encode_cases[] = {{0, 2}, {47, 2}, {46, 16},
                                     {4, 0}, {4, -1}, {242, 15}};
  for (const EncodeCase& c : encode_cases) {
    std::vector<uint8_t> recovery(16 * kBytes, 0x33);
    EXPECT_EQ(-1, cauchy_256_encode(c.k, c.m, pointers.data(), recovery.data(),
                                    kBytes))
        << "k " << c.k << " m " << c.m;
    // Unlike a bad block size, a bad shape must leave the output untouched.
    EXPECT_TRUE(std::all_of(recovery.begin(), recovery.end(),
                            [](uint8_t b) { return b == 0x33; }));
  }
  EXPECT_EQ(-1, cauchy_256_encode(4, 2, pointers.data(), nullptr, kBytes));
  EXPECT_EQ(-1, cauchy_256_encode(4, 2, pointers.data(), nullptr, -8));

  struct RecoverCase {
    int k, m;
    std::vector<int> rows;
  };
  // For k = 4 and m = 2 the valid rows are 0 to 5, so 6 is out of range; for k = 1 and m = 2 they
  // end at 2. A repeated row leaves fewer than k different blocks, too few to solve for the data.
  const RecoverCase recover_cases[] = {
      {0, 2, {}},
      {47, 2, std::vector<int>(47, 0)},
      {4, 16, {0, 1, 2, 3}},
      {4, 2, {0, 1, 2, 6}},  // Row past k + m.
      {4, 2, {0, 1, 4, 4}},  // Repeated row.
      {4, 1, {0, 0, 1, 2}},
      {1, 2, {3}},
  };
  for (const RecoverCase& c : recover_cases) {
    Blocks copies(c.rows.size(), std::vector<uint8_t>(kBytes, 0x44));
    std::vector<CauchyBlock> blocks;
    for (size_t i = 0; i < c.rows.size(); ++i)
      blocks.push_back({copies[i].data(), static_cast<uint8_t>(c.rows[i])});
    EXPECT_EQ(-1, cauchy_256_recover(c.k, c.m, blocks.data(), kBytes))
        << "k " << c.k << " m " << c.m;
    // A refused call must not have renamed any row, not even those that come before the bad one.
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(c.rows[i], blocks[i].row);
  }
  EXPECT_EQ(-1, cauchy_256_recover(4, 2, nullptr, kBytes));
}

}  // namespace
}  // namespace webrtc
