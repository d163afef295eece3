// SPDX-License-Identifier: MIT
// A document with more distinct styles than style ids: 70 000 font colours. Past the last id
// the further elements take the style around them; the conversion goes on to the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "so_routines.h"

namespace {

constexpr int kElements = 70000;

// The colour of element i: distinct for every element, never black.
std::uint32_t Rgb(int i) { return static_cast<std::uint32_t>(i + 1); }

TEST(ManyStyles, SeventyThousandFontColoursConvertCompletely) {
  std::string document = "<html><body><p>";
  std::string expected;
  for (int i = 0; i < kElements; ++i) {
    char element[64];
    std::snprintf(element, sizeof element, "<font color=\"#%06X\">w%d</font> ", Rgb(i), i);
    document += element;
    expected += 'w';
    expected += std::to_string(i);
    if (i + 1 < kElements) expected += ' ';
  }
  document += "</p></body></html>";

  vshost::ConvertOptions options;
  const vshost::ConvertResult result = vshost::ConvertBytes(document, options);
  ASSERT_TRUE(result.ok) << result.error;
  for (const vshost::HostCall& call : result.calls)
    ASSERT_NE(call.routine, SO_ENDOFSTREAM) << "the conversion ended with a failure";
  vshost::TextOptions oneLine;
  oneLine.width = 1 << 30;  // the paragraph is not wrapped
  EXPECT_EQ(vshost::RenderText(result.calls, oneLine), expected + "\n");

  // The text colour each word is written in: its own for the first elements, the colour of the
  // paragraph around it for the last. The paragraph's colour is the one the space after the
  // last element is written in.
  const std::uint32_t kDefault = 0xFFFFFFFEu;  // the host's default colour (mode 1)
  std::uint32_t colour = kDefault;
  std::uint32_t spaceColour = kDefault;
  std::vector<std::uint32_t> wordColour;
  bool inWord = false;
  for (const vshost::HostCall& call : result.calls) {
    if (call.routine == SO_SETTEXTCOLOR && call.args.size() >= 2)
      colour = call.args[0].value == 1 ? kDefault : call.args[1].value;
    if (call.routine != SO_PUTCHAR || call.args.empty()) continue;
    const std::uint32_t ch = call.args[0].value;
    if (ch == 'w' && !inWord) wordColour.push_back(colour);
    if (ch == ' ') spaceColour = colour;
    inWord = ch != ' ';
  }
  ASSERT_EQ(wordColour.size(), static_cast<std::size_t>(kElements));
  auto bgr = [](std::uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  };
  for (int i : {0, 1000, 60000}) EXPECT_EQ(wordColour[i], bgr(Rgb(i))) << "element " << i;
  EXPECT_EQ(wordColour[kElements - 1], spaceColour) << "the last element has no style of its own";
}

}  // namespace
