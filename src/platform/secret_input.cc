/*
 * Reads standard input a character at a time up to its end or the first line end, then drops one
 * "\n" or "\r\n"; a lone "\r" stays.
 */
#include "platform/secret_input.h"

#include <cstdio>

namespace kelvador {
namespace {

void DropLineEnd(std::string* value) {
  if (!value->empty() && value->back() == '\n') {
    value->pop_back();
    if (!value->empty() && value->back() == '\r') value->pop_back();
  }
}

}  // namespace

int ReadStandardInput(bool whole, std::string* value) {
  value->clear();
  int c;
  while ((c = std::fgetc(stdin)) != EOF) {
    value->push_back(static_cast<char>(c));
    if (!whole && c == '\n') break;
  }
  if (std::ferror(stdin)) return -1;
  DropLineEnd(value);
  return 0;
}

}  // namespace kelvador
