#ifndef KELVADOR_TESTS_FAULTS_APPEND_RUNS_H_
#define KELVADOR_TESTS_FAULTS_APPEND_RUNS_H_

#include <string>

#include "support/installation.h"

namespace kelvador::testing {

// The database and definition file shared by the tests of runs that write
// one download file: section BIG makes `big_rows` records of kBigRecordLength
// bytes, each the terminal name ("TA" or "TB" in 4 characters), a 10-digit counter and
// blanks; SMALL makes kSmallRecords ("a  b  c  d  e  "); EMPTY makes none.
inline constexpr std::size_t kBigRecordLength = 3011;
inline constexpr char kSmallRecords[] = "a  b  c  d  e  ";
void PrepareAppendRuns(Installation& installation, int big_rows);

// Checks that `content` from byte `from` on is a sequence of whole BIG
// records. Returns "" or a description of the first that is not.
std::string CheckBigRecords(const std::string& content, std::size_t from);

// The text kelvador writes on standard error when it waits for another run.
std::string WaitingMessage(const std::string& target);

// Counts the occurrences of `part` in `text`.
int Occurrences(const std::string& text, const std::string& part);

}  // namespace kelvador::testing

#endif  // KELVADOR_TESTS_FAULTS_APPEND_RUNS_H_
