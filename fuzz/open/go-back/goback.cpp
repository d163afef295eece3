// SPDX-License-Identifier: MIT
// Converts a document with stops at every break, then again jumping back from read R to the
// checkpoint taken after read K, and compares what follows with the first run.
#include "support/transcript_host.h"
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>
using namespace transcript;
using namespace transcript::detail;

// Replays each document named on the command line to test that a conversion can go back to an
// earlier checkpoint. A reference run stops at every break and keeps, after each read, the
// checkpoint bytes and the number of events so far. Further runs repeat the same reads, but after
// one chosen read load an older checkpoint from the reference run. From there on their lines must
// match those the reference run gave after that checkpoint. The exit code is 1 when a document
// differs.
struct Run { Transcript t; std::vector<size_t> at; std::vector<std::vector<uint8_t>> cps; size_t jumpedAt = 0; bool jumped = false; };

static void InstallAll(HtmlProc* proc) {
  Install(SO_PUTCHAR, &PutChar, proc); Install(SO_PUTSPECIALCHAR, &PutSpecialChar, proc);
  Install(SO_SETFONTSIZE, &SetFontSize, proc); Install(SO_PUTBREAK, &PutBreak, proc);
  Install(SO_STARTSECTION, &StartSection, proc); Install(SO_ENDOFSTREAM, &EndOfStream, proc);
  Install(SO_SELECTFONTBYID, &SelectFontById, proc); Install(SO_SELECTFONTBYNAME, &SelectFontByName, proc);
  Install(SO_SETPARASPACING, &SetParaSpacing, proc); Install(SO_BEGINFONTTABLE, &BeginFontTable, proc);
  Install(SO_PUTFONTTABLEENTRY, &PutFontTableEntry, proc); Install(SO_ENDFONTTABLE, &EndFontTable, proc);
  Install(SO_BEGINTABLE, &BeginTable, proc); Install(SO_ENDTABLE, &EndTable, proc);
  Install(SO_PUTGRAPHICOBJECT, &PutGraphicObject, proc); Install(SO_PUTRULEBORDER, &PutRuleBorder, proc);
  Install(SO_BEGINTAGGEDRANGE, &BeginTaggedRange, proc); Install(SO_ENDTAGGEDRANGE, &EndTaggedRange, proc);
  Install(SO_STORESTRING, &StoreString, proc); Install(SO_BEGINNOTE, &BeginNote, proc);
  Install(SO_PUTROWFORMAT, &PutRowFormat, proc); Install(SO_SETTEXTCOLOR, &SetTextColor, proc);
  Install(SO_SETCHARSET, &SetCharSet, proc); Install(SO_BEGINTAGDEF, &BeginTagDef, proc);
  Install(SO_PUTCELLFORMAT, &PutCellFormat, proc); Install(SO_SETATTRIBUTE, &SetAttribute, proc);
}

// A jumpFrom of -1 never equals the read count, so that run only records and ref may be null.
// Otherwise ref must hold at least jumpTo checkpoints.
static Run Do(const std::string& doc, long jumpFrom, long jumpTo, const Run* ref) {
  Run run;
  Host host; host.options.stopAtBreaks = true; host.options.keepLines = true; host.out = &run.t;
  MemoryFile file(reinterpret_cast<const uint8_t*>(doc.data()), (uint32_t)doc.size());
  HtmlProc* proc = VwAllocProc();
  CharStream* stream = nullptr;
  VwLocalUp(&file.ops, &stream, proc);
  InstallAll(proc);
  const auto self = reinterpret_cast<std::uintptr_t>(&host);
  // The host's address travels as two 32-bit halves. Shifting twice by 16 stays defined where a
  // pointer has 32 bits, which one shift by 32 would not.
  VwSetUser((VS_U32)self, (VS_U32)(self >> 16 >> 16), proc);
  VwFilterInfo info;
  VwStreamOpen(stream, 1101, 0, &info, proc);
  if (!host.ended) {
    VwStreamSection(stream, proc);
    uint8_t cp[VW_SAVE_SIZE];
    long reads = 0;
    while (!host.ended && reads < 100000) {
      host.output = false;
      VwStreamRead(stream, proc);
      ++reads;
      // Leaving before the checkpoint is stored keeps cps and at in step with the reads: read K is
      // always at index K - 1.
      if (host.ended || !host.output) break;
      VwStreamTell(stream, proc);
      VwGetData(cp, proc);
      run.cps.emplace_back(cp, cp + VW_SAVE_SIZE);
      run.at.push_back(run.t.events.size());
      if (!run.jumped && reads == jumpFrom) {
        run.jumped = true;
        run.jumpedAt = run.t.events.size();
        VwSetData(ref->cps[jumpTo - 1].data(), proc);
      } else {
        VwSetData(cp, proc);
      }
      // The seek follows every read, jump or not, so both runs go through the same save and
      // restore steps.
      VwStreamSeek(stream, proc);
    }
  }
  VwStreamClose(stream, proc);
  BlockFile* back = nullptr;
  VwLocalDown(stream, &back, proc);
  VwFreeProc(proc);
  return run;
}

int main(int argc, char** argv) {
  int bad = 0;
  for (int a = 1; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary); std::stringstream ss; ss << in.rdbuf();
    const std::string doc = ss.str();
    Run ref = Do(doc, -1, 0, nullptr);
    const long n = (long)ref.cps.size();
    if (n < 3) continue;
    // A few jumps: from the middle and the end back to earlier checkpoints.
    long pairs[][2] = {{n / 2, 1}, {n - 1, n / 3 > 0 ? n / 3 : 1}, {n - 1, n - 2 > 0 ? n - 2 : 1}, {n / 2 + 1, n / 4 > 0 ? n / 4 : 1}};
    for (auto& p : pairs) {
      // Short documents give pairs that don't go back: with n = 3 the first is {1, 1} and is
      // skipped, while the others become {2, 1}.
      if (p[0] < 1 || p[1] < 1 || p[1] >= p[0]) continue;
      Run r = Do(doc, p[0], p[1], &ref);
      // After the jump, r's events from jumpedAt on must be ref's events from at[p1-1] on.
      size_t i = r.jumpedAt, j = ref.at[p[1] - 1];
      bool ok = true; size_t k = 0;
      // Drops what may differ between the runs: everything from " @" on, and the value after
      // "SOSetAttribute C1".
      auto strip = [](std::string l) {
        const size_t at = l.find(" @");
        if (at != std::string::npos) l.resize(at);
        if (l.rfind("SOSetAttribute C1 ", 0) == 0) l = "SOSetAttribute C1";
        return l;
      };
      for (; i + k < r.t.lines.size() && j + k < ref.t.lines.size(); ++k)
        if (strip(r.t.lines[i + k]) != strip(ref.t.lines[j + k])) { ok = false; break; }
      // The loop above stops at the shorter run, so equal remaining lengths are checked too.
      if (ok && (r.t.lines.size() - i != ref.t.lines.size() - j)) ok = false;
      if (!ok) {
        ++bad;
        std::printf("DIFF %s jump %ld->%ld at event +%zu\n", argv[a], p[0], p[1], k);
        // Prints up to 30 lines either side of the difference, unstripped: for k = 50, offsets 20
        // to 80.
        for (size_t q = (k > 30 ? k - 30 : 0); q <= k + 30; ++q) {
          if (j + q < ref.t.lines.size()) std::printf("  ref  %s\n", ref.t.lines[j + q].c_str());
          if (i + q < r.t.lines.size()) std::printf("  jump %s\n", r.t.lines[i + q].c_str());
        }
        // One difference ends the document's jumps, so bad counts documents.
        break;
      }
    }
  }
  std::printf("done, %d bad\n", bad);
  return bad != 0;
}
