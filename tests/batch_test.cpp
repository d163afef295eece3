// SPDX-License-Identifier: MIT
// Batch conversion: trees converted on worker processes, a document that crashes its worker,
// hangs or cannot be read failing alone, outputs mirrored under a folder or in input order,
// reruns, and records. The worker hooks are those of the test build of vshtml.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace {

using vstest::Slurp;

class Batch : public vstest::ToolFixture {
 protected:
  vstest::ToolOutcome Hooked(const std::string& args) { return RunTool("vshtml_test_hooks", args); }
  vstest::ToolOutcome Vshtml(const std::string& args, const std::string& input = "") {
    return RunTool("vshtml", args, input);
  }

  // A tree of documents that convert, beside one that crashes its worker, one that hangs, one
  // that cannot be read and files that are no documents.
  void MakeTree() {
    Write("tree/a.html", "<p>alpha</p>");
    Write("tree/a.htm", "<p>alpha too</p>");  // would meet a.html at a.txt
    Write("tree/b.HTM", "<p>beta</p>");
    Write("tree/sub/deep/c.xhtml", "<title>C</title><p>gamma <a href='g.html'>g</a></p>");
    Write("tree/notes.md", "not a document");
    Write("tree/crash.html", "<!-- vshtml-test-hook: crash --><p>never</p>");
    Write("tree/hang.html", "<!-- vshtml-test-hook: hang --><p>never</p>");
    ASSERT_EQ(symlink("nowhere.html", (tmp + "/tree/gone.html").c_str()), 0);
  }
  static constexpr const char* kFailing[] = {"crash.html", "gone.html", "hang.html"};

  std::vector<std::string> Files(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp + "/" + dir))
      if (!e.is_directory()) names.push_back(e.path().string().substr(tmp.size() + dir.size() + 2));
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Batch, EachFailureEndsItsDocumentAloneAndARerunConvertsNothingNew) {
  MakeTree();
  const std::string run = "text -j 3 --timeout 0.5 -O " + tmp + "/out " + tmp + "/tree";
  vstest::ToolOutcome r = Hooked(run);
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Files("out"), (std::vector<std::string>{"a.htm.txt", "a.html.txt", "b.txt",
                                                     "failures.tsv", "sub/deep/c.txt"}));
  EXPECT_EQ(Slurp(tmp + "/out/a.html.txt"), "alpha\n");
  EXPECT_EQ(Slurp(tmp + "/out/a.htm.txt"), "alpha too\n");
  EXPECT_EQ(Slurp(tmp + "/out/b.txt"), "beta\n");
  EXPECT_EQ(Slurp(tmp + "/out/sub/deep/c.txt"), Vshtml("text " + tmp + "/tree/sub/deep/c.xhtml").out);
  const std::string table = Slurp(tmp + "/out/failures.tsv");
  EXPECT_EQ(table.rfind("path\terror\n", 0), 0u) << table;
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4) << table;
  for (const char* name : kFailing) {
    const std::string path = tmp + "/tree/" + name;
    EXPECT_NE(table.find(path + "\t"), std::string::npos) << name << "\n" << table;
    EXPECT_NE(r.err.find(path), std::string::npos) << name << "\n" << r.err;
  }
  EXPECT_NE(table.find("the worker crashed (signal "), std::string::npos) << table;
  EXPECT_NE(table.find("timed out after 0.5 s"), std::string::npos) << table;
  EXPECT_NE(table.find("No such file or directory"), std::string::npos) << table;
  EXPECT_NE(r.err.find("7 documents"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("4 converted, 0 up to date, 3 failed"), std::string::npos) << r.err;
  // Not a terminal: no progress line, only whole lines of messages.
  for (std::size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1)
    EXPECT_EQ(r.err.compare(at, 8, "vshtml: "), 0) << r.err;

  struct stat before {};
  ASSERT_EQ(stat((tmp + "/out/b.txt").c_str(), &before), 0);
  vstest::ToolOutcome again = Hooked(run);
  EXPECT_EQ(again.exit, 1);
  EXPECT_NE(again.err.find("0 converted, 4 up to date, 3 failed"), std::string::npos) << again.err;
  struct stat after {};
  ASSERT_EQ(stat((tmp + "/out/b.txt").c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);

  // A document changed since is converted again, here by the one worker that follows the one
  // that crashed and the one that hung.
  Write("tree/sub/deep/c.xhtml", "<p>gamma again</p>");
  vstest::ToolOutcome changed =
      Hooked("text -j 1 --timeout 0.5 -O " + tmp + "/out " + tmp + "/tree");
  EXPECT_NE(changed.err.find("1 converted, 3 up to date, 3 failed"), std::string::npos)
      << changed.err;
  EXPECT_EQ(Slurp(tmp + "/out/sub/deep/c.txt"), "gamma again\n");
}

TEST_F(Batch, WithoutAnOutputFolderTheOutputsComeInInputOrder) {
  std::string traces;
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "docs/d%02d.html", i);
    std::string body = "<p>document " + std::to_string(i) + "</p>";
    for (int k = 0; k < (i % 7) * 300; ++k) body += "<p>filler words for a while</p>";
    paths.push_back(Write(name, body));
  }
  for (const std::string& p : paths) traces += Vshtml("trace " + p).out;
  std::string all;
  for (const std::string& p : paths) all += " " + p;
  const std::string expected = Vshtml("text" + all).out;  // the texts after their names
  vstest::ToolOutcome r = Vshtml("text -j 6 " + tmp + "/docs");
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  EXPECT_NE(r.err.find("40 converted, 0 up to date, 0 failed"), std::string::npos) << r.err;
  EXPECT_EQ(Vshtml("trace -j 4 " + tmp + "/docs").out, traces);
  // A file given among them keeps its place; -o takes the whole output.
  vstest::ToolOutcome mixed =
      Vshtml("text -j 3 " + paths[5] + " " + tmp + "/docs -o " + tmp + "/all.txt");
  EXPECT_EQ(mixed.exit, 0) << mixed.err;
  EXPECT_EQ(Slurp(tmp + "/all.txt"), Vshtml("text " + paths[5] + all).out);
}

// Under a small limit of open files the documents that finish ahead of their turn wait for
// room for their spool files: none fails for it.
TEST_F(Batch, FewDescriptorsMakeDocumentsWaitNotFail) {
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "few/d%03d.html", i);
    Write(name, "<p>document " + std::to_string(i) + "</p>");
  }
  expected = Vshtml("text -j 1 --jsonl - " + tmp + "/few").out;
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 200);
  const int status = std::system(("ulimit -n 40; '" + std::string(VSHTML_BINARY_DIR) +
                                  "/vshtml' text -j 8 --jsonl - " + tmp + "/few >" + tmp +
                                  "/few.jsonl 2>" + tmp + "/few.err")
                                     .c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(tmp + "/few.err");
  EXPECT_EQ(Slurp(tmp + "/few.jsonl"), expected);
}

// A worker holds its socket, its standard streams and the spool of the document it converts:
// not the spools of the documents that others converted, which one forked late (after a
// crash) would keep open (and their space taken) for as long as it runs.
TEST_F(Batch, AWorkerKeepsNoOtherDocumentsSpools) {
  // The first worker, forked before any spool is held, says how many it has: the one forked
  // after the crash, with the spools of twenty documents held, has no more.
  Write("late/a.html", "<!-- vshtml-test-hook: descriptors -->");
  Write("late/b.html", "<!-- vshtml-test-hook: hang -->");  // so the spools after it wait
  for (int i = 0; i < 20; ++i) Write("late/c" + std::to_string(100 + i) + ".html", "<p>c</p>");
  Write("late/d.html", "<!-- vshtml-test-hook: crash -->");
  Write("late/e.html", "<!-- vshtml-test-hook: descriptors -->");
  vstest::ToolOutcome r = Hooked("text -j 2 --timeout 2 --jsonl - " + tmp + "/late");
  EXPECT_EQ(r.exit, 1);
  std::vector<int> counts;
  for (std::size_t at = r.err.find("vshtml-test-hook: "); at != std::string::npos;
       at = r.err.find("vshtml-test-hook: ", at + 1))
    counts.push_back(std::atoi(r.err.c_str() + at + 18));
  ASSERT_EQ(counts.size(), 2u) << r.err;
  EXPECT_GT(counts[0], 2) << r.err;
  EXPECT_LE(counts[1], counts[0]) << r.err;
}

TEST_F(Batch, TracesAndPatterns) {
  Write("t/one.page", "<p>1</p>");
  Write("t/two.html", "<p>2</p>");
  Write("t/sub/three.page", "<p>3</p>");
  vstest::ToolOutcome r = Vshtml("trace --glob '*.page' -O " + tmp + "/o " + tmp + "/t");
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Files("o"), (std::vector<std::string>{"failures.tsv", "one.trace", "sub/three.trace"}));
  EXPECT_EQ(Slurp(tmp + "/o/one.trace"), Vshtml("trace " + tmp + "/t/one.page").out);
  EXPECT_EQ(Slurp(tmp + "/o/failures.tsv"), "path\terror\n");
  // A pattern with a slash is matched against the path below the folder.
  r = Vshtml("text --glob 'sub/*' " + tmp + "/t");
  EXPECT_EQ(r.out, "3\n") << "one document: no name before it";
  // An output folder inside the folder converted is not searched: the outputs of one run are
  // not the documents of the next.
  r = Vshtml("text --glob '*' -O " + tmp + "/t/o " + tmp + "/t");
  EXPECT_EQ(r.exit, 0) << r.err;
  r = Vshtml("text --glob '*' -O " + tmp + "/t/o " + tmp + "/t");
  EXPECT_NE(r.err.find("3 documents"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(tmp + "/t/o/o"));
  // A -o file found among the documents of a folder is refused before anything is read.
  r = Vshtml("text " + tmp + "/t -o " + tmp + "/t/two.html");
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("is the input " + tmp + "/t/two.html"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(tmp + "/t/two.html"), "<p>2</p>");
  // An output that would be its own input is refused, and the input kept.
  Write("same/x.txt", "<p>x</p>");
  r = Vshtml("text --glob '*.txt' -O " + tmp + "/same " + tmp + "/same");
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("is the input"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(tmp + "/same/x.txt"), "<p>x</p>");
}

TEST_F(Batch, RecordsOnePerDocumentInInputOrder) {
  MakeTree();
  std::filesystem::remove(tmp + "/tree/crash.html");
  std::filesystem::remove(tmp + "/tree/hang.html");
  const std::string tree = tmp + "/tree";
  vstest::ToolOutcome serial = Vshtml("text -j 1 --jsonl - " + tree);
  vstest::ToolOutcome parallel = Vshtml("text -j 4 --jsonl - " + tree);
  EXPECT_EQ(serial.exit, 1);
  EXPECT_EQ(parallel.out, serial.out);
  const std::string c = "{\"path\": \"" + tree +
                        "/sub/deep/c.xhtml\", \"charset\": \"windows-1252\", \"title\": \"C\", "
                        "\"text\": \"gamma g\\n\", \"links\": [\"g.html\"], \"error\": null}\n";
  const std::string gone = "{\"path\": \"" + tree +
                           "/gone.html\", \"charset\": \"\", \"title\": null, \"text\": \"\", "
                           "\"links\": [], \"error\": \"cannot read " + tree +
                           "/gone.html: No such file or directory\"}\n";
  EXPECT_EQ(std::count(serial.out.begin(), serial.out.end(), '\n'), 5) << serial.out;
  EXPECT_NE(serial.out.find(gone), std::string::npos) << serial.out;
  EXPECT_EQ(serial.out.size() - c.size(), serial.out.rfind(c)) << "the last in order";

  // A name that is not UTF-8 comes as the surrogate escapes of its bytes.
  Write("latin/caf\xE9.html", "<p>x</p>");
  vstest::ToolOutcome latin = Vshtml("text --jsonl - " + tmp + "/latin");
  EXPECT_EQ(latin.exit, 0) << latin.err;
  EXPECT_NE(latin.out.find("/latin/caf\\udce9.html\", \"charset\""), std::string::npos)
      << latin.out;

  // With an output folder: the texts there, the records in their file, all of them each run.
  vstest::ToolOutcome both =
      Vshtml("text --jsonl " + tmp + "/records.jsonl -O " + tmp + "/out " + tree);
  EXPECT_EQ(both.exit, 1);
  EXPECT_EQ(Slurp(tmp + "/records.jsonl"), serial.out);
  EXPECT_EQ(Slurp(tmp + "/out/b.txt"), "beta\n");
  Vshtml("text --jsonl " + tmp + "/records.jsonl -O " + tmp + "/out " + tree);
  EXPECT_EQ(Slurp(tmp + "/records.jsonl"), serial.out);
  // The outputs there are the texts as without the records, with the properties and the list of
  // link targets the options ask for (which the records leave out).
  const std::string options = "text --links --properties ";
  Vshtml(options + "--jsonl " + tmp + "/with.jsonl -O " + tmp + "/with " + tree);
  EXPECT_EQ(Slurp(tmp + "/with/sub/deep/c.txt"), Vshtml(options + tree + "/sub/deep/c.xhtml").out);
  EXPECT_NE(Slurp(tmp + "/with.jsonl").find("\"text\": \"gamma g[1]\\n\", \"links\""),
            std::string::npos)
      << Slurp(tmp + "/with.jsonl");
}

TEST_F(Batch, AMemoryLimitEndsTheDocumentThatPassesIt) {
#ifdef VSHTML_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  Write("m/greedy.html", "<!-- vshtml-test-hook: allocate --><p>never</p>");
  Write("m/fine.html", "<p>fine</p>");
  Write("m/then.html", "<p>then</p>");  // after the greedy one, on the same worker
  vstest::ToolOutcome r = Hooked("text -j 1 --max-memory 64 " + tmp + "/m");
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "==> " + tmp + "/m/fine.html <==\nfine\n\n==> " + tmp +
                       "/m/greedy.html <==\n\n==> " + tmp + "/m/then.html <==\nthen\n");
  EXPECT_NE(r.err.find("greedy.html: out of memory (over --max-memory 64 MB)"), std::string::npos)
      << r.err;
  // The same under a folder, where the workers take the documents themselves.
  r = Hooked("text -j 1 --max-memory 64 -O " + tmp + "/o " + tmp + "/m");
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(Files("o"), (std::vector<std::string>{"failures.tsv", "fine.txt", "then.txt"}));
  EXPECT_NE(Slurp(tmp + "/o/failures.tsv").find("greedy.html\tout of memory (over --max-memory"),
            std::string::npos)
      << r.err;
#endif
}

// A batch stopped half-way leaves the outputs it finished and no half file; an output it had
// not come to is as it was.
TEST_F(Batch, AStoppedBatchLeavesNoHalfFile) {
  // The largest documents go first: a, then b, which hangs, with c behind it.
  std::string a;
  for (int i = 0; i < 100; ++i) a += "<p>a</p>";
  Write("o/c.txt", "older c\n");
  Write("s/a.html", a);
  Write("s/b.html", "<!-- vshtml-test-hook: hang --><p>b</p>");
  Write("s/c.html", "<p>c</p>");  // newer than its output
  const std::string cmd = "timeout -s TERM 0.5 '" + std::string(VSHTML_BINARY_DIR) +
                          "/vshtml_test_hooks' text -j 1 -O " + tmp + "/o " + tmp +
                          "/s 2>/dev/null";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 124) << status;  // stopped
  EXPECT_EQ(Files("o"), (std::vector<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(Slurp(tmp + "/o/a.txt"), Vshtml("text " + tmp + "/s/a.html").out);
  EXPECT_EQ(Slurp(tmp + "/o/c.txt"), "older c\n");
}

// A write that fails half-way (here the file size limit) fails its document: no half output is
// put in place, and no half record is given as whole.
TEST_F(Batch, AWriteThatFailsFailsItsDocument) {
  std::string words = "<p>";
  for (int i = 0; i < 20000; ++i) words += "word ";
  Write("w/big.html", words + "</p>");
  Write("w/small.html", "<p>small</p>");
  const std::string limited = "(trap '' XFSZ; ulimit -f 8; '" + std::string(VSHTML_BINARY_DIR) +
                              "/vshtml' text -j 1 ";
  // The outputs under the folder, the records in a file that stays small.
  const int folder = std::system((limited + "--jsonl " + tmp + "/rec.jsonl -O " + tmp + "/o " +
                                  tmp + "/w 2>/dev/null)")
                                     .c_str());
  EXPECT_TRUE(WIFEXITED(folder) && WEXITSTATUS(folder) == 1) << folder;
  EXPECT_FALSE(std::filesystem::exists(tmp + "/o/big.txt"));
  EXPECT_EQ(Slurp(tmp + "/o/small.txt"), "small\n");
  const std::string records = Slurp(tmp + "/rec.jsonl");
  EXPECT_NE(records.find("\"error\": \"cannot write " + tmp + "/o/big.txt: File too large\"}\n"),
            std::string::npos)
      << records;
  // The records on a pipe: the big one's cannot be held, and is a failure.
  std::system((limited + "--jsonl - " + tmp + "/w 2>/dev/null; echo $? >" + tmp +
               "/status) | cat >" + tmp + "/piped.jsonl")
                  .c_str());
  EXPECT_EQ(Slurp(tmp + "/status"), "1\n");
  const std::string lines = Slurp(tmp + "/piped.jsonl");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
  EXPECT_EQ(lines.rfind("{\"path\": \"" + tmp + "/w/big.html\"", 0), 0u) << lines;
  EXPECT_NE(lines.find("\"text\": \"\", \"links\": [], \"error\": \"cannot write"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("\"text\": \"small\\n\""), std::string::npos) << lines;
}

// On a terminal a progress line is written, and cleared before the summary.
TEST_F(Batch, AProgressLineOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  Write("p/slow.html", "<!-- vshtml-test-hook: hang -->");
  Write("p/quick.html", "<p>q</p>");
  const std::string cmd = "script -qfec \"'" + std::string(VSHTML_BINARY_DIR) +
                          "/vshtml_test_hooks' text -j 2 --timeout 0.6 -O " + tmp + "/o " + tmp +
                          "/p\" /dev/null >" + tmp + "/typescript 2>&1";
  std::system(cmd.c_str());
  const std::string shown = Slurp(tmp + "/typescript");
  EXPECT_NE(shown.find("\r\033[K1/2 documents, "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" left, 0 failed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\033[Kvshtml: " + tmp + "/p/slow.html: timed out"), std::string::npos)
      << shown;
}

TEST_F(Batch, OptionsThatDoNotGoTogether) {
  const std::string doc = Write("d.html", "<p>x</p>");
  struct Case {
    std::string args;
    const char* says;
  } cases[] = {
      {"text -j 0 " + doc, "bad number of jobs '0'"},
      {"text -j x " + doc, "bad number of jobs 'x'"},
      {"text --timeout 0 " + doc, "bad timeout '0'"},
      {"text --max-memory 1.5 " + doc, "bad memory limit '1.5'"},
      {"trace --jsonl - " + doc, "--jsonl writes records of the text"},
      {"text -O " + tmp + "/o -o " + tmp + "/x " + doc, "-o and -O"},
      {"text --jsonl - -o " + tmp + "/x " + doc, "-o with --jsonl"},
      {"text -O " + tmp + "/o -", "standard input has no name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    vstest::ToolOutcome r = Vshtml(c.args);
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // An output folder that cannot be one fails before any document is read.
  vstest::ToolOutcome r = Vshtml("text -O " + doc + " " + doc);
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "vshtml: cannot write under " + doc + ": Not a directory\n");
  EXPECT_EQ(Slurp(doc), "<p>x</p>");
}

}  // namespace
