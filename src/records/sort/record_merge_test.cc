/*
 * Drives MergeRecords with scripted sources whose block splits and failure points are chosen per
 * case. It writes through a small BufferedWriter into a real file and compares the file with the
 * same records sorted by memcmp. The cases cover no or empty sources, multi-block sources, equal
 * records, order decided past the first 8 bytes, bytes above 0x7f, and a source failing at its
 * start, midway, or as the last one left.
 */
#include "records/sort/record_merge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/test_folder.h"

namespace kelvador {
namespace {

// An ascending source handed out in the given blocks (each a run of records
// joined); fails with -1 instead of the block numbered `fail_at`.
class BlockSource : public SortedRecords {
 public:
  // A fail_at of -1 never equals next_, so such a source only ever ends with 0.
  BlockSource(std::vector<std::string> blocks, std::size_t length, int fail_at)
      : blocks_(std::move(blocks)), length_(length), fail_at_(fail_at) {}

  std::int64_t NextBlock(const std::uint8_t** block) override {
    // Failure is checked before the end, so a source fails at block fail_at even when fail_at
    // equals its block count.
    if (next_ == fail_at_) return -1;
    if (next_ == static_cast<int>(blocks_.size())) return 0;
    // The pointer is into blocks_, which lives as long as the source, so it stays valid past the
    // next call, as NextBlock requires.
    const std::string& bytes = blocks_[static_cast<std::size_t>(next_++)];
    *block = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return static_cast<std::int64_t>(bytes.size() / length_);
  }

 private:
  std::vector<std::string> blocks_;
  std::size_t length_;
  int fail_at_;
  int next_ = 0;
};

struct MergeCase {
  const char* what;
  std::size_t length;
  std::vector<std::vector<std::string>> sources;  // each source's blocks
  int fail_source = -1;                           // this source fails ...
  int fail_at = -1;                               // ... instead of this block
};

// The records of every block of every source, sorted by unsigned bytes.
std::string Expected(const MergeCase& c) {
  std::vector<std::string> records;
  for (const auto& blocks : c.sources) {
    for (const std::string& block : blocks) {
      // Splits each block into records of c.length bytes, as BlockSource counts them.
      for (std::size_t at = 0; at < block.size(); at += c.length) {
        records.push_back(block.substr(at, c.length));
      }
    }
  }
  // memcmp over the fixed length gives the unsigned byte order the merge promises, so bytes above
  // 0x7f sort after ASCII.
  std::sort(records.begin(), records.end(), [&](const std::string& a, const std::string& b) {
    return std::memcmp(a.data(), b.data(), c.length) < 0;
  });
  std::string joined;
  for (const std::string& record : records) joined += record;
  return joined;
}

TEST(MergeRecords, InterleavesAscendingSourcesAcrossTheirBlocks) {
  // Built with an explicit length, like the other such literal, so no zero byte can end the string
  // early.
  const std::string high("\x80\xff", 2);
  const MergeCase cases[] = {
      {"no sources", 3, {}},
      {"only empty sources", 3, {{}, {}}},
      {"one source in several blocks", 2, {{"aabb", "cc", "ddeeff"}}},
      {"two interleaved sources", 2, {{"aacc", "ee"}, {"bb", "ddff"}}},
      {"equal records all kept", 4, {{"same", "same"}, {"same"}, {"samesame"}}},
      {"ties beyond the first 8 bytes",
       10,
       {{"prefix0001prefix0003"}, {"prefix0002", "prefix0004"}, {"prefix0000"}}},
      {"bytes above 0x7f after ASCII", 2, {{"zz" + high}, {"aa" + std::string("\x80\x00", 2)}}},
      {"a source fails at its start", 2, {{"aa"}, {"bb"}}, 1, 0},
      {"a source fails after its first block", 2, {{"aa", "cc"}, {"bb", "dd"}}, 0, 1},
      {"the last source left fails", 2, {{"aa"}, {"bb", "cc"}}, 1, 1},
  };
  testing::TestFolder folder;
  for (const MergeCase& c : cases) {
    std::vector<BlockSource> sources;
    sources.reserve(c.sources.size());
    for (std::size_t i = 0; i < c.sources.size(); ++i) {
      sources.emplace_back(c.sources[i], c.length,
                           static_cast<int>(i) == c.fail_source ? c.fail_at : -1);
    }
    std::vector<SortedRecords*> pointers;
    for (BlockSource& source : sources) pointers.push_back(&source);
    const std::string path = folder.File("merged");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::int64_t reported = -1;
    int result = 0;
    {
      BufferedWriter writer(fd, 3);  // smaller than some blocks: both append paths
      result =
          MergeRecords(pointers, c.length, writer, [&](std::int64_t merged) { reported = merged; });
      // Flush writes out what the small buffer still holds; without it the file would miss the
      // tail and not match.
      if (result == 0) result = writer.Flush();
    }
    // The writer's scope has already ended, so it is gone before its descriptor is closed.
    close(fd);
    // Failing cases check only the -1; whatever reached the file before the failure is not
    // compared.
    if (c.fail_source >= 0) {
      EXPECT_EQ(result, -1) << c.what;
      continue;
    }
    const std::string want = Expected(c);
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_EQ(testing::ReadWholeFile(path), want) << c.what;
    // Only the final progress count is checked. With no records nothing is reported, and reported
    // keeps -1.
    const std::int64_t records = static_cast<std::int64_t>(want.size() / c.length);
    if (records > 0) {
      EXPECT_EQ(reported, records) << c.what << ": the final progress";
    }
  }
}

}  // namespace
}  // namespace kelvador
