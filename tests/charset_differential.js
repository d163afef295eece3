#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The filter's decoding against Node's TextDecoder, which follows the Encoding Standard (or
// against the polyfill of npm's text-encoding: see Oracle below).
//
// usage: node tests/charset_differential.js VSHTML [SOURCE_ROOT] [--expected FILE] [--update]
//
// 1. Every label of the Encoding Standard: a page that declares it in a meta tag, holding a
//    sample of the set's characters (every byte 0x80 to 0xFF of a single-byte set; pointers of
//    the double-byte sets at even steps, every character of the index that the sample meets),
//    each between spaces, goes through `vshtml text`; its words are compared with the same
//    bytes decoded by TextDecoder under the label (the page's declaration rules applied: a
//    UTF-16 label means UTF-8, x-user-defined code page 1252). Characters TextDecoder gives as
//    controls or U+FFFD are left out of the sample.
// 2. The generated tables the decoder reads (source/filters/html/data/charset_indexes.inc):
//    each single-byte table, JIS X 0212, Big5, gb18030's two-byte codes and its four-byte
//    ranges against TextDecoder on the bytes of each entry.
//
// Prints one line per label and per table with the counts, then the totals. The per-label
// counts are compared with FILE (default tests/cases/charsets/differential.expected): a
// change fails; --update (or VSHTML_UPDATE=1) rewrites FILE instead. Exit status 0 when they
// match.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");

const args = process.argv.slice(2);
const update = args.includes("--update") || process.env.VSHTML_UPDATE === "1";
const positional = args.filter((a, i) => !a.startsWith("--") && args[i - 1] !== "--expected");
const vshtml = positional[0];
const root = positional[1] || path.join(__dirname, "..");
const expectedAt = args.indexOf("--expected");
const expectedFile =
  expectedAt >= 0 ? args[expectedAt + 1] : path.join(root, "tests", "cases", "charsets", "differential.expected");
if (!vshtml) {
  console.error("usage: charset_differential.js VSHTML [SOURCE_ROOT] [--expected FILE] [--update]");
  process.exit(2);
}

// The Encoding Standard's encodings and their labels.
const ENCODINGS = {
  "UTF-8": ["unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"],
  IBM866: ["866", "cp866", "csibm866", "ibm866"],
  "ISO-8859-2": ["csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2", "iso_8859-2:1987", "l2", "latin2"],
  "ISO-8859-3": ["csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", "iso_8859-3:1988", "l3", "latin3"],
  "ISO-8859-4": ["csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4", "iso_8859-4:1988", "l4", "latin4"],
  "ISO-8859-5": ["csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595", "iso_8859-5", "iso_8859-5:1988"],
  "ISO-8859-6": ["arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114", "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596", "iso_8859-6", "iso_8859-6:1987"],
  "ISO-8859-7": ["csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126", "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"],
  "ISO-8859-8": ["csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138", "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"],
  "ISO-8859-8-I": ["csiso88598i", "iso-8859-8-i", "logical"],
  "ISO-8859-10": ["csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"],
  "ISO-8859-13": ["iso-8859-13", "iso8859-13", "iso885913"],
  "ISO-8859-14": ["iso-8859-14", "iso8859-14", "iso885914"],
  "ISO-8859-15": ["csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"],
  "ISO-8859-16": ["iso-8859-16"],
  "KOI8-R": ["cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"],
  "KOI8-U": ["koi8-ru", "koi8-u"],
  macintosh: ["csmacintosh", "mac", "macintosh", "x-mac-roman"],
  "windows-874": ["dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"],
  "windows-1250": ["cp1250", "windows-1250", "x-cp1250"],
  "windows-1251": ["cp1251", "windows-1251", "x-cp1251"],
  "windows-1252": ["ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii", "windows-1252", "x-cp1252"],
  "windows-1253": ["cp1253", "windows-1253", "x-cp1253"],
  "windows-1254": ["cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9", "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"],
  "windows-1255": ["cp1255", "windows-1255", "x-cp1255"],
  "windows-1256": ["cp1256", "windows-1256", "x-cp1256"],
  "windows-1257": ["cp1257", "windows-1257", "x-cp1257"],
  "windows-1258": ["cp1258", "windows-1258", "x-cp1258"],
  "x-mac-cyrillic": ["x-mac-cyrillic", "x-mac-ukrainian"],
  GBK: ["chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58", "x-gbk"],
  gb18030: ["gb18030"],
  Big5: ["big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"],
  "EUC-JP": ["cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"],
  "ISO-2022-JP": ["csiso2022jp", "iso-2022-jp"],
  Shift_JIS: ["csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis"],
  "EUC-KR": ["cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"],
  replacement: ["csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"],
  "UTF-16BE": ["unicodefffe", "utf-16be"],
  "UTF-16LE": ["csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"],
  "x-user-defined": ["x-user-defined"],
};

// What a page's declaration of an encoding makes the page read as (the HTML standard's rules).
function declaredAs(encoding) {
  if (encoding === "UTF-16BE" || encoding === "UTF-16LE") return "UTF-8";
  if (encoding === "x-user-defined") return "windows-1252";
  return encoding;
}

// The oracle: Node's TextDecoder, or with VSHTML_TEXT_ENCODING=PATH the polyfill of npm's
// text-encoding at PATH (node_modules/text-encoding), which decodes from the standard's index
// files themselves where Node's own converters differ (Big5, gb18030 and GBK, EUC-JP's JIS X
// 0212, ISO-8859-16).
function polyfill(dir) {
  globalThis["encoding-indexes"] = require(path.join(dir, "lib", "encoding-indexes.js"))["encoding-indexes"];
  return require(path.join(dir, "lib", "encoding.js")).TextDecoder;
}
const Oracle = process.env.VSHTML_TEXT_ENCODING
  ? polyfill(path.resolve(process.env.VSHTML_TEXT_ENCODING))
  : TextDecoder;

function decoder(encoding) {
  try {
    return new Oracle(encoding);
  } catch (e) {
    return null;  // Node lacks it
  }
}

// A usable sample character: one code point, no control, no U+FFFD, no blank.
function usable(text) {
  const cps = [...text];
  if (cps.length !== 1) return false;
  const cp = cps[0].codePointAt(0);
  return !(cp < 0x21 || (cp >= 0x7f && cp <= 0xa0) || cp === 0xfffd || cp === 0x3000 || cp === 0xad);
}

// Candidate byte sequences of an encoding: its characters at even steps.
function candidates(encoding) {
  const out = [];
  const push = (...b) => out.push(Buffer.from(b));
  switch (encoding) {
    case "UTF-8":
      for (let cp = 0xa1; cp < 0x30000; cp += cp < 0x800 ? 3 : 97) {
        if (cp >= 0xd800 && cp < 0xe000) continue;
        out.push(Buffer.from(String.fromCodePoint(cp), "utf8"));
      }
      return out;
    case "GBK":
    case "gb18030":
    case "EUC-KR":
    case "Big5":
    case "Shift_JIS":
      for (let lead = 0x81; lead <= 0xfe; ++lead)
        for (let trail = 0x40 + (lead % 7); trail <= 0xfe; trail += 7) push(lead, trail);
      if (encoding === "gb18030")
        for (let p = 0; p < 39420; p += 37)
          push(0x81 + Math.floor(p / 12600), 0x30 + (Math.floor(p / 1260) % 10), 0x81 + (Math.floor(p / 10) % 126), 0x30 + (p % 10));
      return out;
    case "EUC-JP":
      for (let lead = 0xa1; lead <= 0xfe; ++lead)
        for (let trail = 0xa1 + (lead % 5); trail <= 0xfe; trail += 5) push(lead, trail);
      for (let t = 0xa1; t <= 0xdf; ++t) push(0x8e, t);
      for (let lead = 0xa1; lead <= 0xfe; ++lead)
        for (let trail = 0xa1 + (lead % 5); trail <= 0xfe; trail += 5) push(0x8f, lead, trail);
      return out;
    case "ISO-2022-JP":
      for (let lead = 0x21; lead <= 0x7e; ++lead)
        for (let trail = 0x21 + (lead % 9); trail <= 0x7e; trail += 9)
          push(0x1b, 0x24, 0x42, lead, trail, 0x1b, 0x28, 0x42);
      return out;
    default:
      for (let b = 0x80; b <= 0xff; ++b) push(b);
      return out;
  }
}

function sample(encoding) {
  // ISO-8859-8-I decodes as ISO-8859-8 (the polyfill has no index of that name).
  const td = decoder(encoding === "ISO-8859-8-I" ? "ISO-8859-8" : encoding);
  if (!td) return null;
  const bytes = [];
  const expected = [];
  for (const c of candidates(encoding)) {
    const text = td.decode(c);
    if (!usable(text)) continue;
    bytes.push(c);
    expected.push(text);
  }
  return { bytes, expected };
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), "vshtml-differential-"));
function convert(label, body) {
  const file = path.join(work, "page.html");
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`<meta charset="${label}"><p>`), body]));
  return execFileSync(vshtml, ["text", "--width", "1000", file], { maxBuffer: 1 << 28 }).toString("utf8");
}

const lines = [];
let labelsRight = 0;
let labelsAll = 0;
let charsRight = 0;
let charsAll = 0;
const untested = [];
for (const [encoding, labels] of Object.entries(ENCODINGS)) {
  const s = sample(declaredAs(encoding));
  for (const label of labels) {
    ++labelsAll;
    if (!s) {
      untested.push(label);
      lines.push(`label ${label} (${encoding}): no TextDecoder`);
      continue;
    }
    const body = Buffer.concat(s.bytes.flatMap((b) => [b, Buffer.from(" ")]));
    const got = convert(label, body).split(/\s+/).filter((w) => w.length > 0);
    let right = 0;
    for (let i = 0; i < s.expected.length; ++i) if (got[i] === s.expected[i]) ++right;
    if (got.length !== s.expected.length) right = Math.min(right, s.expected.length - 1);
    charsRight += right;
    charsAll += s.expected.length;
    if (right === s.expected.length) ++labelsRight;
    lines.push(`label ${label} (${encoding}): ${right} of ${s.expected.length}`);
  }
}

// The generated tables against TextDecoder.
const inc = fs.readFileSync(path.join(root, "source", "filters", "html", "data", "charset_indexes.inc"), "utf8");
const tablesHeader = fs.readFileSync(path.join(root, "source", "filters", "html", "data", "charset_tables.h"), "utf8");
function numbers(name) {
  const at = inc.indexOf(name);
  const start = inc.indexOf("{", inc.indexOf("=", at));
  let depth = 0;
  let end = start;
  for (; end < inc.length; ++end) {
    if (inc[end] === "{") ++depth;
    if (inc[end] === "}" && --depth === 0) break;
  }
  return inc.slice(start, end).replace(/\/\/[^\n]*/g, "").match(/0x[0-9A-F]+|\d+/g).map(Number);
}
const tableNames = [...tablesHeader.matchAll(/DEC_TABLE_(\w+) =/g)].map((m) => m[1]);
const indexOf = { IBM866: "ibm866", KOI8_U: "koi8-u", CP1258: "windows-1258", MAC_CYRILLIC: "x-mac-cyrillic" };
const single = numbers("kSingleByteTables");
let indexRight = 0;
let indexAll = 0;
function compareIndex(label, entries) {
  const td = decoder(label);
  let right = 0;
  let all = 0;
  if (!td) {
    lines.push(`index ${label}: no TextDecoder`);
    return;
  }
  for (const [bytes, cp] of entries) {
    const text = td.decode(Buffer.from(bytes));
    const want = [...text].length === 1 ? text.codePointAt(0) : 0xfffd;
    ++all;
    if ((cp === 0 ? 0xfffd : cp) === want) ++right;
  }
  indexRight += right;
  indexAll += all;
  lines.push(`index ${label}: ${right} of ${all}`);
}
tableNames.forEach((name, t) => {
  const label = indexOf[name] || name.toLowerCase().replace(/^iso8859_/, "iso-8859-");
  const entries = [];
  for (let i = 0; i < 128; ++i) entries.push([[0x80 + i], single[t * 128 + i]]);
  compareIndex(label, entries);
});
const jis0212 = numbers("kJis0212[");
{
  const entries = [];
  jis0212.forEach((cp, p) => {
    if (cp) entries.push([[0x8f, 0xa1 + Math.floor(p / 94), 0xa1 + (p % 94)], cp]);
  });
  compareIndex("euc-jp", entries);
}
const big5 = numbers("kBig5[");
{
  const entries = [];
  big5.forEach((cp, p) => {
    const t = p % 157;
    if (cp) entries.push([[0x81 + Math.floor(p / 157), t + (t < 0x3f ? 0x40 : 0x62)], cp]);
  });
  compareIndex("big5", entries);
}
const gb = numbers("kGb18030[");
{
  const entries = [];
  gb.forEach((cp, p) => {
    const t = p % 190;
    if (cp) entries.push([[0x81 + Math.floor(p / 190), t + (t < 0x3f ? 0x40 : 0x41)], cp]);
  });
  compareIndex("gb18030", entries);
}
const ranges = numbers("kGb18030Ranges[");
{
  const entries = [];
  for (let i = 0; i + 1 < ranges.length; i += 2) {
    const p = ranges[i];
    if (p >= 39420) continue;
    entries.push([[0x81 + Math.floor(p / 12600), 0x30 + (Math.floor(p / 1260) % 10), 0x81 + (Math.floor(p / 10) % 126), 0x30 + (p % 10)], ranges[i + 1]]);
  }
  compareIndex("gb18030", entries);
}
fs.rmSync(work, { recursive: true, force: true });

const summary = [
  `labels: ${labelsRight} of ${labelsAll} read every sampled character as TextDecoder does (${untested.length} without a TextDecoder: ${untested.join(", ")})`,
  `characters: ${charsRight} of ${charsAll}`,
  `indexes: ${indexRight} of ${indexAll} entries as TextDecoder reads their bytes`,
];
for (const l of lines) console.log(l);
for (const l of summary) console.log(l);
const text = lines.join("\n") + "\n" + summary.join("\n") + "\n";
if (update) {
  fs.writeFileSync(expectedFile, text);
  console.log(`wrote ${expectedFile}`);
  process.exit(0);
}
const expected = fs.existsSync(expectedFile) ? fs.readFileSync(expectedFile, "utf8") : "";
if (expected !== text) {
  console.log(`differs from ${expectedFile} (VSHTML_UPDATE=1 rewrites it: read the diff first)`);
  process.exit(1);
}
console.log("as expected");
