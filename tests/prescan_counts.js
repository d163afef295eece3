#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The character set the whole filter reads each document of tests/cases/prescan/cases.txt in,
// against the set the document declares as the standard's prescan finds it.
//
// usage: node tests/prescan_counts.js VSHTML [SOURCE_ROOT] [--show]
//
// Each document is followed by a paragraph of probe bytes that read differently in every set
// the cases declare; `vshtml text` must give that paragraph as TextDecoder reads the probe in
// the declared set (code page 1252 where the document declares none). Prints the count (and
// with --show each document read otherwise). The prescan itself is checked by
// tests/charset_prescan_test.cpp on the same documents.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");

const args = process.argv.slice(2);
const show = args.includes("--show");
const [vshtml, rootArg] = args.filter((a) => !a.startsWith("--"));
const root = rootArg || path.join(__dirname, "..");
if (!vshtml) {
  console.error("usage: prescan_counts.js VSHTML [SOURCE_ROOT] [--show]");
  process.exit(2);
}
const probe = Buffer.from([0xa4, 0xd0, 0xb6, 0xe9, 0xf0]);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "vshtml-prescan-"));
const file = path.join(work, "case.html");
let right = 0;
let all = 0;
for (const line of fs.readFileSync(path.join(root, "tests", "cases", "prescan", "cases.txt"), "utf8").split("\n")) {
  if (!line || line.startsWith("#")) continue;
  const tab = line.indexOf("\t");
  const label = line.slice(0, tab);
  const html = line.slice(tab + 1).replace(/\\n/g, "\n");
  fs.writeFileSync(file, Buffer.concat([Buffer.from(html + "\n<p>"), probe]));
  const text = execFileSync(vshtml, ["text", file]).toString("utf8").trim().split("\n");
  const want = new TextDecoder(label === "none" ? "windows-1252" : label).decode(probe);
  ++all;
  // U+FFFD is left out: the probe is no UTF-8, and how many replacements a broken sequence
  // gives is not what is measured here.
  const plain = (t) => t.replace(/\uFFFD/g, "");
  if (plain(text[text.length - 1]) === plain(want)) ++right;
  else if (show) console.log(`read otherwise (${label}): ${JSON.stringify(html.slice(0, 70))}`);
}
fs.rmSync(work, { recursive: true, force: true });
console.log(`prescan cases: ${right} of ${all} read in the set they declare`);
