#include "records/sort/record_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace kelvador {
namespace {

// `count` records of `length` bytes: `common` equal bytes, then bytes drawn
// from `alphabet`, so that the cases reach prefixes that tie over several
// 8-byte levels, bytes above 0x7f and zero bytes.
std::vector<std::string> Records(std::size_t count, std::size_t length, std::size_t common,
                                 const std::string& alphabet, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> records;
  for (std::size_t i = 0; i < count; ++i) {
    std::string record(length, 'k');
    for (std::size_t k = std::min(common, length); k < length; ++k) {
      record[k] = alphabet[random() % alphabet.size()];
    }
    records.push_back(record);
  }
  return records;
}

std::string Joined(const std::vector<std::string>& records) {
  std::string joined;
  for (const std::string& record : records) joined += record;
  return joined;
}

struct SortCase {
  const char* what;
  std::size_t length;
  std::function<std::vector<std::string>()> records;
};

TEST(SortRecords, OrdersByUnsignedBytesKeepingDuplicates) {
  const std::string high_and_zero("\x00\x01\x7f\x80\xff", 5);
  const SortCase cases[] = {
      {"no records", 8, [] { return std::vector<std::string>{}; }},
      {"one record", 5, [] { return std::vector<std::string>{"abcde"}; }},
      {"shorter than a prefix", 3, [&] { return Records(100, 3, 0, high_and_zero, 1); }},
      {"exactly one prefix", 8, [&] { return Records(300, 8, 0, high_and_zero, 2); }},
      {"one byte past the prefix", 9, [&] { return Records(300, 9, 7, "ab", 3); }},
      {"ties over three prefixes, by comparison", 30, [] { return Records(200, 30, 20, "xy", 4); }},
      {"ties over three prefixes, by radix", 30, [] { return Records(5000, 30, 20, "xyz", 5); }},
      {"bytes above 0x7f sort after ASCII", 12,
       [&] { return Records(3000, 12, 0, high_and_zero, 6); }},
      {"all identical", 20, [] { return std::vector<std::string>(700, std::string(20, 'q')); }},
      {"identical groups among others", 16,
       [] {
         std::vector<std::string> records = Records(400, 16, 10, "mn", 7);
         records.insert(records.end(), 400, std::string(16, 'k'));
         return records;
       }},
      {"already sorted, then reversed", 10,
       [] {
         std::vector<std::string> records = Records(600, 10, 2, "0123456789", 8);
         std::sort(records.begin(), records.end());
         std::reverse(records.begin(), records.end());
         return records;
       }},
  };
  for (const SortCase& c : cases) {
    const std::vector<std::string> records = c.records();
    std::vector<std::string> expected = records;
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return std::memcmp(a.data(), b.data(), a.size()) < 0;
    });
    const std::string data = Joined(records);
    std::vector<SortKey> index(SortIndexBytes(records.size()) / sizeof(SortKey) + 1);
    std::string sorted(data.size(), '\0');
    SortRecords(reinterpret_cast<const std::uint8_t*>(data.data()), records.size(), c.length,
                index.data(), reinterpret_cast<std::uint8_t*>(sorted.data()));
    EXPECT_EQ(sorted, Joined(expected))
        << c.what << ": " << records.size() << " records of " << c.length << " bytes";
  }
}

struct PrefixCase {
  std::string record;
  std::size_t offset;
  std::uint64_t want;
};

TEST(RecordPrefix, ReadsEightBytesBigEndianWithZerosPastTheEnd) {
  const PrefixCase cases[] = {
      {"ABCDEFGHIJ", 0, 0x4142434445464748u},
      {"ABCDEFGHIJ", 2, 0x434445464748494Au},
      {"ABCDEFGHIJ", 8, 0x494A000000000000u},
      {"ABCDEFGHIJ", 10, 0},
      {"ABCDEFGHIJ", 12, 0},
      {std::string("\xff\x00\x80", 3), 0, 0xFF00800000000000u},
  };
  for (const PrefixCase& c : cases) {
    const auto* record = reinterpret_cast<const std::uint8_t*>(c.record.data());
    EXPECT_EQ(RecordPrefix(record, c.offset, c.record.size()), c.want)
        << "\"" << c.record << "\" from " << c.offset;
  }
}

}  // namespace
}  // namespace kelvador
