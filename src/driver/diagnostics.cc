/*
 * Formats operator diagnostics and writes them to standard error. Diagnose puts "kelvador: "
 * before the text and a line feed after it, then writes the whole line with one fwrite, flushing
 * standard output before and standard error after. DatabaseFailureText builds one sentence from
 * the stage, the optional context, the status with StatusMeaning's words, the SQLSTATE and the
 * message, leaving out empty parts. DiagnoseDatabaseFailure passes that sentence to Diagnose.
 */
#include "driver/diagnostics.h"

#include <cstdio>

#include "kelvador/status.h"

namespace kelvador {

void Diagnose(std::string_view text) {
  // Anything still buffered on standard output comes out before the diagnostic, so a log that
  // takes both streams keeps the two in order.
  std::fflush(stdout);
  std::string line = "kelvador: ";
  line += text;
  line += '\n';
  // The line is built in full first, so the prefix, the text and the line feed go out in a single
  // write.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void Diagnose(const Findings& findings) {
  for (const Finding& finding : findings) Diagnose(finding.text);
}

std::string_view StatusMeaning(int status) {
  switch (status) {
    case kNullItem:
      return "an item is NULL";
    case kItemTruncated:
      return "an item is longer than 100 bytes";
    case kInvalidLogin:
      return "invalid user name or password";
    case kTableNotFound:
      return "table or view does not exist";
    case kInvalidColumn:
      return "invalid column";
    case kInvalidSqlStatement:
      return "SQL error";
    case kSchemaNotFound:
      return "schema VTSYSTEM does not exist";
    case kServiceNotResolved:
      return "database or service not found";
    case kNoListener:
      return "nothing listens at the address";
    case kNotAQuery:
      return "the statement is not a query";
    case kTooManyItems:
      return "more than 30 select-list items";
    default:
      // The empty view makes DatabaseFailureText leave out the parenthesised meaning.
      return {};
  }
}

std::string DatabaseFailureText(DatabaseStage stage, int status, std::string_view sqlstate,
                                std::string_view message, std::string_view context) {
  std::string text;
  // For kOpen the context sits inside the phrase: "the query of section [S] could not be opened:
  // status N ...", while kConnect gives "cannot connect to SVC as U: status N (meaning); SQLSTATE
  // X; message".
  switch (stage) {
    case DatabaseStage::kConnect:
      text = "cannot connect";
      break;
    case DatabaseStage::kOpen:
      text = "the query";
      break;
    case DatabaseStage::kFetch:
      text = "fetching rows failed";
      break;
  }
  if (!context.empty()) {
    text += ' ';
    text += context;
  }
  if (stage == DatabaseStage::kOpen) text += " could not be opened";
  text += ": status " + std::to_string(status);
  const std::string_view meaning = StatusMeaning(status);
  if (!meaning.empty()) {
    text += " (";
    text += meaning;
    text += ')';
  }
  if (!sqlstate.empty()) {
    text += "; SQLSTATE ";
    text += sqlstate;
  }
  if (!message.empty()) {
    text += "; ";
    text += message;
  }
  return text;
}

void DiagnoseDatabaseFailure(DatabaseStage stage, int status, std::string_view sqlstate,
                             std::string_view message, std::string_view context) {
  Diagnose(DatabaseFailureText(stage, status, sqlstate, message, context));
}

}  // namespace kelvador
