#pragma once
// The picture named on the command line: the tokenizer that takes one argument at a time off the
// command line text, and the reading of a Windows shell link (".lnk") to the path of its target.
// Plain C++; paths are byte strings.
#include <string>

namespace kv {

// Removes the first token from cmd and returns it. A token starting with a double quote ends at the
// first double quote followed by a blank (no such quote: an empty token); any other token ends at
// the first blank. cmd and the token are trimmed (codes 32 and below). A token ending in ".lnk" (any
// letter case) is replaced by the link's target (ReadLinkTarget).
std::string GetStartupPicture(std::string& cmd);

// The local base path stored in a shell link: n := the 2 bytes at offset 76 (ID list size),
// L := 78 + n, m := the 2 bytes at L + 16, the path := up to 256 bytes at L + m, ended by NUL.
// Reads go into one 256-byte buffer first filled with 65 ('A'); a read past the end of the file
// leaves the buffer's earlier bytes, so a file shorter than 78 bytes gives an empty path. Nothing is
// read outside the file or the buffer. Throws KvError
//   Cannot read shortcut file "<path>": <reason>
// when the file cannot be opened.
std::string ReadLinkTarget(const std::string& path);

}  // namespace kv
