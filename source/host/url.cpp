// SPDX-License-Identifier: MIT
// Reference resolution: the five parts of an address (scheme, authority, path, query,
// fragment), the merge of a relative path with the base's, and the removal of "." and ".."
// segments.
#include "url.h"

#include <cctype>

namespace vshost {
namespace {

// Resolves a reference against a base address by cutting both into parts, choosing each part from
// one or the other, and joining the result. ResolveUrl drives it: Split fills a Parts,
// RemoveDotSegments cleans a chosen path, and Join writes the text back. The has flags tell an
// absent part from an empty one. No state outlives a call.
struct Parts {
  bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
  std::string scheme, authority, path, query, fragment;
};

Parts Split(const std::string& url) {
  Parts parts;
  std::size_t at = 0;
  // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  if (!url.empty() && std::isalpha(static_cast<unsigned char>(url[0]))) {
    std::size_t i = 1;
    while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' ||
                              url[i] == '-' || url[i] == '.'))
      ++i;
    // The scan stops at the first character a scheme can't hold, so in "img/x:y" the colon comes
    // too late and the whole text stays a path.
    if (i < url.size() && url[i] == ':') {
      parts.hasScheme = true;
      parts.scheme = url.substr(0, i);
      at = i + 1;
    }
  }
  if (url.compare(at, 2, "//") == 0) {
    const std::size_t end = url.find_first_of("/?#", at + 2);
    parts.hasAuthority = true;
    parts.authority = url.substr(at + 2, (end == std::string::npos ? url.size() : end) - at - 2);
    at = end == std::string::npos ? url.size() : end;
  }
  std::size_t end = url.find_first_of("?#", at);
  if (end == std::string::npos) end = url.size();
  parts.path = url.substr(at, end - at);
  at = end;
  if (at < url.size() && url[at] == '?') {
    // Only "#" ends a query; a further "?" or "/" belongs to it.
    end = url.find('#', at);
    if (end == std::string::npos) end = url.size();
    parts.hasQuery = true;
    parts.query = url.substr(at + 1, end - at - 1);
    at = end;
  }
  if (at < url.size() && url[at] == '#') {
    parts.hasFragment = true;
    parts.fragment = url.substr(at + 1);
  }
  return parts;
}

// Moves segments from the front of in to out, each with its leading "/". For "/a/b/../c", out
// reaches "/a/b", ".." cuts it to "/a", and "/c" makes "/a/c". Every pass shortens in, so the loop
// ends.
std::string RemoveDotSegments(const std::string& path) {
  std::string in = path, out;
  while (!in.empty()) {
    if (in.rfind("../", 0) == 0) {
      in.erase(0, 3);
    } else if (in.rfind("./", 0) == 0) {
      in.erase(0, 2);
    } else if (in.rfind("/./", 0) == 0) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in.pop_back();  // "/"
    } else if (in.rfind("/../", 0) == 0 || in == "/..") {
      if (in == "/..")
        in.erase(1);  // "/"
      else
        in.erase(0, 3);
      const std::size_t last = out.rfind('/');
      // With nothing left to drop, out stays empty: ".." can't climb above the root.
      out.resize(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // Searching from 1 skips the segment's own leading "/" and keeps n above zero.
      const std::size_t next = in.find('/', 1);
      const std::size_t n = next == std::string::npos ? in.size() : next;
      out.append(in, 0, n);
      in.erase(0, n);
    }
  }
  return out;
}

std::string Join(const Parts& p) {
  std::string out;
  if (p.hasScheme) out += p.scheme + ":";
  if (p.hasAuthority) out += "//" + p.authority;
  out += p.path;
  // Tests the flag, not the text, so "a?" keeps its bare "?".
  if (p.hasQuery) out += "?" + p.query;
  if (p.hasFragment) out += "#" + p.fragment;
  return out;
}

}  // namespace

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  Parts r = Split(reference);
  if (r.hasScheme) {
    r.path = RemoveDotSegments(r.path);
    return Join(r);
  }
  const Parts b = Split(base);
  if (!b.hasScheme) return reference;
  Parts t;
  t.hasScheme = true;
  t.scheme = b.scheme;
  if (r.hasAuthority) {
    t.hasAuthority = true;
    t.authority = r.authority;
    t.path = RemoveDotSegments(r.path);
    t.hasQuery = r.hasQuery;
    t.query = r.query;
  } else {
    t.hasAuthority = b.hasAuthority;
    t.authority = b.authority;
    if (r.path.empty()) {
      t.path = b.path;
      t.hasQuery = r.hasQuery || b.hasQuery;
      // A bare "?" replaces the base's query with an empty one, while "#f" alone keeps it.
      t.query = r.hasQuery ? r.query : b.query;
    } else {
      if (r.path[0] == '/') {
        t.path = RemoveDotSegments(r.path);
      } else {
        // The reference's path after the base's last "/".
        std::string merged;
        if (b.hasAuthority && b.path.empty()) {
          merged = "/" + r.path;
        } else {
          const std::size_t slash = b.path.rfind('/');
          merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) +
                   r.path;
        }
        t.path = RemoveDotSegments(merged);
      }
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    }
  }
  // The base's fragment is never carried over.
  t.hasFragment = r.hasFragment;
  t.fragment = r.fragment;
  return Join(t);
}

}  // namespace vshost
