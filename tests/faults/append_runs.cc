/*
 * Sets up the SQLite data and the definition file for the append fault tests, and checks what
 * those runs leave behind. PrepareAppendRuns fills table T with five unsorted letters and writes
 * three sections: BIG makes big_rows numbered rows tagged with the first parameter and padded by
 * three 999-byte blank columns, SMALL reads the letters, and EMPTY matches no row. CheckBigRecords
 * and Occurrences then judge a target's content, and WaitingMessage builds the exact line expected
 * when a run waits for another run writing the same target.
 */
#include "faults/append_runs.h"

#include "support/routes.h"

namespace kelvador::testing {

void PrepareAppendRuns(Installation& installation, int big_rows) {
  MakeRoute("sqlite")->Prepare(
      installation,
      "CREATE TABLE T (X TEXT); INSERT INTO T VALUES ('c'), ('a'), ('e'), ('b'), ('d');");
  std::string text = "[BIG]\n";
  text += "SQL001=WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
          std::to_string(big_rows) + ")\n";
  // Columns 3 to 5 are blank padding, one select-list item each.
  text += "SQL002=SELECT '$parm01', I, '', '', '' FROM N\n";
  text += "FELD01=TAG\nFTYP01=CHAR\nFLEN01=4\nFELD02=I\nFTYP02=DEC\nFLEN02=10\n";
  for (int column = 3; column <= 5; ++column) {
    // Prefixing "0" gives the two-digit suffixes 03 to 05, which holds only while column stays
    // below 10.
    const std::string n = "0" + std::to_string(column);
    text += "FELD" + n + "=PAD\nFTYP" + n + "=CHAR\nFLEN" + n + "=999\n";
  }
  text += "[SMALL]\nSQL001=SELECT X FROM T\nFELD01=X\nFTYP01=CHAR\nFLEN01=3\n";
  text += "[EMPTY]\nSQL001=SELECT X FROM T WHERE X = 'none'\nFELD01=X\nFTYP01=CHAR\nFLEN01=3\n";
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), text);
}

std::string CheckBigRecords(const std::string& content, std::size_t from) {
  // The bytes after `from` must split into whole records before each one is looked at; an empty
  // tail passes.
  if ((content.size() - from) % kBigRecordLength != 0) {
    return "the records take " + std::to_string(content.size() - from) + " bytes, no multiple of " +
           std::to_string(kBigRecordLength);
  }
  for (std::size_t at = from; at < content.size(); at += kBigRecordLength) {
    const std::string_view record(content.data() + at, kBigRecordLength);
    // A record counts as whole when its 4-byte tag is "TA" or "TB" padded with two blanks, its
    // next 10 bytes are all digits and everything after them is blank.
    const bool whole = (record.substr(0, 4) == "TA  " || record.substr(0, 4) == "TB  ") &&
                       record.substr(4, 10).find_first_not_of("0123456789") == std::string::npos &&
                       record.substr(14).find_first_not_of(' ') == std::string::npos;
    if (!whole) return "no whole record at byte " + std::to_string(at);
  }
  return "";
}

std::string WaitingMessage(const std::string& target) {
  return "kelvador: waiting for another run writing " + target + "\n";
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  // The search restarts one byte past the last hit, so overlapping hits count, e.g. "aa" occurs
  // twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace kelvador::testing
