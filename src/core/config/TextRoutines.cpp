// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/TextRoutines.h"

#include <cstdint>

#include "platform/Files.h"
#include "platform/TextFit.h"

namespace kv {

namespace {
// Compared as unsigned, so UTF-8 bytes (128 and above) are never trimmed.
bool IsBlankCode(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

// The text after `key` in `line` up to `stop`, trimmed; nothing when the key is absent.
std::optional<std::string> ValueAfterKey(const std::string& line, const std::string& key,
                                         char stop) {
  size_t p = LowerAscii(line).find(key);
  if (p == std::string::npos) return std::nullopt;
  return TextAfter(line, int(p + key.size()) + 1, stop);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const int high = s[i] == '%' && i + 2 < s.size() ? HexDigit(s[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(s[i + 2]) : -1;
    if (low >= 0) {
      out += char(high * 16 + low);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && IsBlankCode(s[begin])) ++begin;
  while (end > begin && IsBlankCode(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

std::string TextAfter(const std::string& s, int from, char stop) {
  size_t start = from < 1 ? 0 : size_t(from) - 1;
  if (start >= s.size()) return {};
  size_t end = s.find(stop, start);
  if (end == std::string::npos) end = s.size();
  return Trim(s.substr(start, end - start));
}

int PosOf(const std::string& s, char c) {
  size_t p = s.find(c);
  return p == std::string::npos ? 0 : int(p) + 1;
}

std::optional<int> ParseInt32(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > int64_t(INT32_MAX) + 1) return std::nullopt;  // stops growth before overflow
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return int(value);
}

bool ReadTextSetting(std::string& value, const std::string& line, const std::string& key,
                     char stop) {
  auto text = ValueAfterKey(line, key, stop);
  if (!text || text->empty()) return false;
  value = *text;
  return true;
}

bool ReadIntSetting(int& value, const std::string& line, const std::string& key, char stop) {
  auto text = ValueAfterKey(line, key, stop);
  if (!text) return false;
  auto number = ParseInt32(*text);
  if (!number) return false;
  value = *number;
  return true;
}

bool IsAllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::vector<std::string> SplitChoiceList(const std::string& list) {
  std::vector<std::string> items;
  std::string piece;
  for (char c : list) {
    if (c == ',') {
      items.push_back(Trim(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  items.push_back(Trim(piece));
  return items;
}

std::string FieldCodeAt(const std::string& s, size_t hash) {
  return s.substr(hash, 1 + Utf8CharLength(s, hash + 1));
}

std::vector<std::string> TemplateFieldCodes(const std::string& templ, int limit) {
  std::vector<std::string> codes;
  for (size_t hash = templ.find('#'); hash != std::string::npos && int(codes.size()) < limit;
       hash = templ.find('#', hash + codes.back().size()))
    codes.push_back(FieldCodeAt(templ, hash));
  return codes;
}

}  // namespace kv
