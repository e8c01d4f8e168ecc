// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SHA-256 of a byte string, as lower-case hex: the digest the entry table pins files by.
#include <cstdint>
#include <string>
#include <vector>

namespace kv::test {

std::string Sha256Hex(const std::vector<uint8_t>& bytes);

}  // namespace kv::test
