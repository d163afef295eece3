// SPDX-License-Identifier: MIT
// Link targets resolved against a base address: the reference resolution examples of the URI
// standard, and the cases a page's <base href> meets.
#include "url.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* base;
  const char* reference;
  const char* resolved;
};

TEST(ResolveUrl, StandardExamples) {
  const char* const base = "http://a/b/c/d;p?q";
  const Case cases[] = {
      {base, "g:h", "g:h"},
      {base, "g", "http://a/b/c/g"},
      {base, "./g", "http://a/b/c/g"},
      {base, "g/", "http://a/b/c/g/"},
      {base, "/g", "http://a/g"},
      {base, "//g", "http://g"},
      {base, "?y", "http://a/b/c/d;p?y"},
      {base, "g?y", "http://a/b/c/g?y"},
      {base, "#s", "http://a/b/c/d;p?q#s"},
      {base, "g#s", "http://a/b/c/g#s"},
      {base, "g?y#s", "http://a/b/c/g?y#s"},
      {base, ";x", "http://a/b/c/;x"},
      {base, "", "http://a/b/c/d;p?q"},
      {base, ".", "http://a/b/c/"},
      {base, "./", "http://a/b/c/"},
      {base, "..", "http://a/b/"},
      {base, "../", "http://a/b/"},
      {base, "../g", "http://a/b/g"},
      {base, "../..", "http://a/"},
      {base, "../../g", "http://a/g"},
      {base, "../../../g", "http://a/g"},
      {base, "../../../../g", "http://a/g"},
      {base, "/./g", "http://a/g"},
      {base, "/../g", "http://a/g"},
      {base, "g.", "http://a/b/c/g."},
      {base, "..g", "http://a/b/c/..g"},
      {base, "./../g", "http://a/b/g"},
      {base, "g/./h", "http://a/b/c/g/h"},
      {base, "g/../h", "http://a/b/c/h"},
      {base, "g;x=1/../y", "http://a/b/c/y"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vshost::ResolveUrl(c.base, c.reference), c.resolved) << c.reference;
}

TEST(ResolveUrl, BasesOfPages) {
  const Case cases[] = {
      // A base without a path, and one that names a folder.
      {"http://example.org", "a.html", "http://example.org/a.html"},
      {"https://example.org/docs/", "api/x.html", "https://example.org/docs/api/x.html"},
      // Without a usable base the reference stays as it is.
      {"", "a/b.html", "a/b.html"},
      {"docs/index.html", "a.html", "a.html"},
      // Other schemes keep what they hold.
      {"http://example.org/a/", "mailto:me@example.org", "mailto:me@example.org"},
      {"file:///usr/share/doc/index.html", "../x.html", "file:///usr/share/x.html"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vshost::ResolveUrl(c.base, c.reference), c.resolved) << c.base << " " << c.reference;
}

}  // namespace
