// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small text routines both configuration readers share. Positions are 1-based, as the rules
// describe them; only the letters A to Z are lowered, so positions in a lowered line agree with the
// line as written (UTF-8 bytes are left alone).
#include <optional>
#include <string>
#include <vector>

namespace kv {

// Removes every character with a code of 32 or less from both ends.
std::string Trim(const std::string& s);

// "%" and two hex digits (either case) as the byte they name; a "%" not followed by two hex digits
// stays as it is. For file addresses and the escaped folders in the user data file.
std::string PercentDecoded(const std::string& s);

// The characters of s from position `from` (1-based; below 1 counts as 1) up to, not including, the
// first `stop` at or after it, or to the end; trimmed. Past the end gives an empty text.
std::string TextAfter(const std::string& s, int from, char stop);

// 1-based position of the first `c` in s, 0 when there is none.
int PosOf(const std::string& s, char c);

// A signed decimal integer in 32-bit range: an optional sign and digits, nothing else.
std::optional<int> ParseInt32(const std::string& text);

// Looks for `key` (given in lower case) in the lowered line; when found, the text after it up to
// `stop`, trimmed, replaces `value` if it is not empty. Returns whether `value` was set.
bool ReadTextSetting(std::string& value, const std::string& line, const std::string& key,
                     char stop);

// As ReadTextSetting, then the text must be a 32-bit integer, otherwise `value` is kept. The stop
// character is compared as written: "800 Pixels" does not stop at the capital P and is no integer.
bool ReadIntSetting(int& value, const std::string& line, const std::string& key, char stop);

// True when s is not empty and holds only the digits 0 to 9.
bool IsAllDigits(const std::string& s);

// A comma-separated list as a combo box is filled: pieces trimmed of codes <= 32, empty ones kept
// (the last piece always, even when empty).
std::vector<std::string> SplitChoiceList(const std::string& list);

// The field code at the "#" at s[hash]: the "#" and the one character after it, or only the "#"
// when it ends s.
std::string FieldCodeAt(const std::string& s, size_t hash);

// The first `limit` field codes of a file-name template, in order.
std::vector<std::string> TemplateFieldCodes(const std::string& templ, int limit);

}  // namespace kv
