// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>

#include "config/TextRoutines.h"

namespace kv {
namespace {

TEST(TextRoutinesTest, TrimRemovesCodes32AndBelowOnly) {
  EXPECT_EQ(Trim(" \t\r\n\x01 abc d \x1f\x7f"), "abc d \x1f\x7f");
  EXPECT_EQ(Trim("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9") << "UTF-8 bytes are above 127";
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
}

TEST(TextRoutinesTest, TextAfterTakesFromPositionToStop) {
  struct Case {
    const char* s;
    int from;
    char stop;
    const char* expected;
  } cases[] = {
      {" label : #M_#N ", 1, ':', "label"},
      {" label : #M_#N ", 9, '\r', "#M_#N"},
      {"abc", 2, 'x', "bc"},   // no stop: to the end
      {"abc", 4, ':', ""},     // just past the end
      {"abc", 40, ':', ""},    // far past the end
      {"abc", 0, ':', "abc"},  // position 0 counts as the start
      {"a:b:c", 3, ':', "b"},  // the first stop at or after the position
      {"a::", 2, ':', ""},     // stop right at the position
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextAfter(c.s, c.from, c.stop), c.expected) << c.s << " from " << c.from;
}

TEST(TextRoutinesTest, ReadIntSettingCases) {
  struct Case {
    const char* line;
    const char* key;
    char stop;
    int expected;  // start value is 77
  } cases[] = {
      {"width <= 800 pixels", "width <=", 'p', 800},
      {"WIDTH <= 800 pixels", "width <=", 'p', 800},
      {"width<=800 pixels", "width <=", 'p', 77},
      {"width <= 800 Pixels", "width <=", 'p', 77},  // stop compared as written
      {"width <= 800", "width <=", 'p', 800},
      {"file size <= 250 KB", "file size <=", 'k', 77},
      {"file size <= 250 kilobytes", "file size <=", 'k', 250},
      {"width <= about 800 pixels", "width <=", 'p', 77},
      {"width <= 8 00 pixels", "width <=", 'p', 77},
      {"width <=  pixels", "width <=", 'p', 77},
      {"width <=", "width <=", 'p', 77},
      {"height <= 600 pixels", "width <=", 'p', 77},
      {"width <= -5 p", "width <=", 'p', -5},
      {"width <= +12 p", "width <=", 'p', 12},
      {"width <= - p", "width <=", 'p', 77},
      {"width <= 2147483647 p", "width <=", 'p', INT_MAX},
      {"width <= 2147483648 p", "width <=", 'p', 77},
      {"width <= -2147483648 p", "width <=", 'p', INT_MIN},
      {"width <= -2147483649 p", "width <=", 'p', 77},
      {"width <= 99999999999999999999999999 p", "width <=", 'p', 77},
      {"width <= 0x10 p", "width <=", 'p', 77},
      {"\xC3\x84rger WIDTH <= 640 p", "width <=", 'p', 640},  // bytes before the key keep places
      {"width <= 1 p, width <= 2 p", "width <=", 'p', 1},     // the first occurrence counts
  };
  for (const Case& c : cases) {
    int value = 77;
    bool set = ReadIntSetting(value, c.line, c.key, c.stop);
    EXPECT_EQ(value, c.expected) << c.line;
    EXPECT_EQ(set, c.expected != 77) << c.line;
  }
}

TEST(TextRoutinesTest, ReadTextSettingCases) {
  struct Case {
    const char* line;
    const char* key;
    const char* expected;  // start value is "old"
  } cases[] = {
      {"member = 1234", "member = ", "1234"},
      {"MEMBER =   12, 34  ", "member = ", "12, 34"},
      {"member = ", "member = ", "old"},
      {"member =    \t", "member = ", "old"},
      {"member =1234", "member = ", "old"},
      {"nothing here", "member = ", "old"},
      {"a member = b member = c", "member = ", "b member = c"},
  };
  for (const Case& c : cases) {
    std::string value = "old";
    ReadTextSetting(value, c.line, c.key, '\r');
    EXPECT_EQ(value, c.expected) << c.line;
  }
  std::string value;
  ReadTextSetting(value, "file name format = a : b", "file name format = ", ':');
  EXPECT_EQ(value, "a") << "the stop character ends the value";
}

TEST(TextRoutinesTest, IsAllDigitsCases) {
  struct Case {
    const char* s;
    bool expected;
  } cases[] = {{"0", true},      {"1024", true}, {"007", true},      {"", false},
               {"1 024", false}, {"-1", false},  {"+1", false},      {"12a", false},
               {" 12", false},   {"1.5", false}, {"\xD9\xA1", false}};
  for (const Case& c : cases) EXPECT_EQ(IsAllDigits(c.s), c.expected) << '"' << c.s << '"';
}

TEST(TextRoutinesTest, PercentDecodedCases) {
  struct Case {
    const char* s;
    const char* expected;
  } cases[] = {{"/a%20b", "/a b"}, {"%2f%2F", "//"}, {"%e9t%C3%A9", "\xE9t\xC3\xA9"},
               {"100%", "100%"},   {"%4", "%4"},     {"%zz1", "%zz1"},
               {"%%41", "%A"},     {"%41%", "A%"},   {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(PercentDecoded(c.s), c.expected) << '"' << c.s << '"';
}

}  // namespace
}  // namespace kv
