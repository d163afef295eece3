// SPDX-License-Identifier: MIT
// The command line: usage errors, unreadable input, info, and the trace through a file, standard
// input and -o.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tool_fixture.h"

namespace {

using Outcome = vstest::ToolOutcome;
using vstest::Slurp;

class Cli : public vstest::ToolFixture {
 protected:
  Outcome Vshtml(const std::string& args, const std::string& input = "") {
    return RunTool("vshtml", args, input);
  }
};

TEST_F(Cli, ErrorsAreOneLineOnStandardErrorAndANonZeroExit) {
  std::string doc = Write("doc.htm", "<p>x</p>");
  struct Case {
    std::string args;
    const char* says;
  };
  const Case cases[] = {
      {"", "missing command"},
      {"convert " + doc, "unknown command 'convert'"},
      {"trace --frob " + doc, "unknown option '--frob'"},
      {"trace", "missing input file"},
      {"trace --format", "--format needs an argument"},
      {"trace " + doc + " -o", "-o needs an argument"},
      {"trace --format abc " + doc, "bad format id 'abc'"},
      {"trace --format 9999 " + doc, "bad format id '9999'"},
      {"trace --format 70000 " + doc, "bad format id '70000'"},
      {"trace --stop-at-breaks=1 " + doc, "--stop-at-breaks takes no value"},
      {"text --width=x " + doc, "bad width 'x'"},
      {"text --borders=some " + doc, "bad borders 'some'"},
      {"info extra", "info takes no arguments"},
      {"trace " + tmp + "/missing.htm", "No such file or directory"},
      {"trace " + doc + " -o " + tmp + "/no/such/dir/out", "cannot write"},
      {"text --format 1147 " + doc, "format 1147 converts nothing"},
      {"trace --format=1149 " + doc, "format 1149 converts nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome r = Vshtml(c.args);
    EXPECT_NE(r.exit, 0);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("vshtml: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST_F(Cli, HelpDescribesEveryOption) {
  Outcome r = Vshtml("--help");
  EXPECT_EQ(r.exit, 0);
  for (const char* word : {"trace", "text", "info", "--format", "--stop-at-breaks", "--properties",
                           "--links", "-o FILE", "FILE|DIR|-", "-j N", "-O DIR", "--glob", "--timeout",
                           "--max-memory", "--jsonl"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST_F(Cli, InfoShowsTheQueriesAndTheFormatTable) {
  Outcome r = Vshtml("info");
  EXPECT_EQ(r.exit, 0) << r.err;
  for (const char* line :
       {"query 1: 1512\n", "query 2: 6352\n", "query 3: 7472\n", "query 6: 16\n",
        "query 7: 1101 1109 1110 1111 1153 1112 1113 1114 1115 1116 1117 1147 1148 1149 1182 "
        "1181\n",
        "query 8: Mar 11 2004\n", "query 9: 06:59:40\n", "query 12: 0x12345678\n",
        "query 13: 0x00000000\n", "  1101  Internet HTML\n",
        "  1149  PowerPoint 2000 Save As... HTML  (converts nothing)\n", "  1181  Internet HTML\n",
        "formats that convert: 1101 1109 1110 1111 1153 1112 1113 1114 1115 1116 1117 1182 "
        "1181\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  // The labels and elements the filter knows, each list sorted.
  for (const char* part : {"\ncharacter-set labels: 866 ansi_x3.4-1968 ", " iso-8859-15 ",
                           " koi8-u ", " x-mac-ukrainian ", "\nelements: a ", " table "})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

TEST_F(Cli, TraceFromAFileStandardInputOrIntoAFileIsTheSame) {
  const std::string html = "<p>Hi</p>";
  std::string doc = Write("doc.htm", html);
  Outcome fromFile = Vshtml("trace " + doc);
  EXPECT_EQ(fromFile.exit, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out.rfind("== VwStreamOpen\n", 0), 0u);
  // 72 is the code of the letter H, the first character of the paragraph.
  EXPECT_NE(fromFile.out.find("SOPutChar(72)\n"), std::string::npos);
  EXPECT_TRUE(fromFile.err.empty());

  Outcome fromStdin = Vshtml("trace -", html);
  // Equal output also means that the trace carries nothing of where the document came from, such
  // as a file name.
  EXPECT_EQ(fromStdin.out, fromFile.out);

  Outcome intoFile = Vshtml("trace -o " + tmp + "/trace.txt " + doc);
  EXPECT_EQ(intoFile.exit, 0);
  EXPECT_TRUE(intoFile.out.empty());
  EXPECT_EQ(Slurp(tmp + "/trace.txt"), fromFile.out);
}

TEST_F(Cli, SeveralFilesGoIntoOneOutputAndAFailingOneIsReported) {
  std::string a = Write("a.htm", "<p>first</p>");
  std::string b = Write("b.htm", "<p>second</p>");
  Outcome r = Vshtml("text " + a + " " + tmp + "/missing.htm " + b);
  EXPECT_EQ(r.exit, 1);
  // Each text after a line with its name, as head writes several files.
  EXPECT_EQ(r.out, "==> " + a + " <==\nfirst\n\n==> " + tmp + "/missing.htm <==\n\n==> " + b +
                       " <==\nsecond\n");
  EXPECT_EQ(Vshtml("text " + a).out, "first\n");
  EXPECT_EQ(Vshtml("text " + a + " -", "<p>in</p>").out,
            "==> " + a + " <==\nfirst\n\n==> standard input <==\nin\n");
  EXPECT_NE(r.err.find("missing.htm"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  Outcome traces = Vshtml("trace " + a + " " + b);
  EXPECT_EQ(traces.exit, 0);
  EXPECT_EQ(traces.out, Vshtml("trace " + a).out + Vshtml("trace " + b).out);
}

TEST_F(Cli, TheOutputIsOpenedBeforeAnyConversion) {
  // Were the missing input converted first, its message would come first.
  Outcome r = Vshtml("text " + tmp + "/missing.htm -o " + tmp + "/no/such/dir/out");
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("cannot write " + tmp + "/no/such/dir/out"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("missing.htm"), std::string::npos) << r.err;
}

TEST_F(Cli, OptionsTakeValuesAfterAnEqualsSignAndEndAtADoubleDash) {
  std::string doc = Write("-dash.htm", "<p>Hi</p>");
  Outcome plain = Vshtml("trace --format 1101 -- " + doc);
  EXPECT_EQ(plain.exit, 0) << plain.err;
  EXPECT_NE(plain.out.find("SOPutChar(72)"), std::string::npos);
  // The same conversion with both values attached by an equals sign, and with the long name of -o.
  Outcome equals = Vshtml("trace --format=1101 --output=" + tmp + "/t.txt -- " + doc);
  EXPECT_EQ(equals.exit, 0) << equals.err;
  EXPECT_EQ(Slurp(tmp + "/t.txt"), plain.out);
  // After "--" an argument that looks like an option is a file.
  Outcome dashed = Vshtml("text -- --width=40");
  EXPECT_EQ(dashed.exit, 1);
  EXPECT_NE(dashed.err.find("cannot read --width=40"), std::string::npos) << dashed.err;
}

// -o never loses a file: one that is also an input is refused before anything is read, whatever
// the path to it; a conversion that fails leaves an existing output as it was and creates none;
// one that succeeds replaces the output whole, keeping its mode, and through a link the file
// the link names.
TEST_F(Cli, AnOutputIsReplacedOnlyByAWholeConversion) {
  const std::string html = "<p>kept</p>";
  const std::string doc = Write("doc.htm", html);
  const std::string old = Write("old.txt", "old text\n");
  ASSERT_EQ(symlink(doc.c_str(), (tmp + "/link.htm").c_str()), 0);
  ASSERT_EQ(link(doc.c_str(), (tmp + "/hard.htm").c_str()), 0);
  struct Case {
    std::string args;
    const char* says;
  };
  const Case refused[] = {
      {"trace " + doc + " -o " + doc, "is the input"},
      {"text " + tmp + "/link.htm -o " + doc, "is the input"},
      {"text " + doc + " -o " + tmp + "/link.htm", "is the input"},
      {"text " + old + " " + tmp + "/hard.htm -o " + doc, "is the input"},
      {"text - -o " + tmp + "/stdin", "is the input standard input"},
      {"text " + tmp + "/missing.htm -o " + old, "missing.htm"},
      {"text " + doc + " " + tmp + "/missing.htm -o " + old, "missing.htm"},
      {"text " + tmp + "/missing.htm -o " + tmp + "/new.txt", "missing.htm"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.args);
    Outcome r = Vshtml(c.args, html);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(Slurp(doc), html);
    EXPECT_EQ(Slurp(old), "old text\n");
    EXPECT_NE(access((tmp + "/new.txt").c_str(), F_OK), 0) << "no output created";
  }

  ASSERT_EQ(chmod(old.c_str(), 0640), 0);
  ASSERT_EQ(symlink(old.c_str(), (tmp + "/out-link.txt").c_str()), 0);
  Outcome r = Vshtml("text " + doc + " -o " + tmp + "/out-link.txt");
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Slurp(old), "kept\n");
  struct stat st {};
  ASSERT_EQ(lstat((tmp + "/out-link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  ASSERT_EQ(stat(old.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Nothing is left beside the outputs.
  Outcome listing = Vshtml("info -o " + tmp + "/info.txt");
  EXPECT_EQ(listing.exit, 0);
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(tmp))
    names += entry.path().filename().string() + " ";
  EXPECT_EQ(names.find(".tmp"), std::string::npos) << names;
}

TEST_F(Cli, VersionIsOneLine) {
  Outcome r = Vshtml("--version");
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out.rfind("vshtml ", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

TEST_F(Cli, AFailedWriteIsReported) {
  std::string doc = Write("doc.htm", "<p>x</p>");
  // On Linux /dev/full opens normally and fails each write for lack of space. The error therefore
  // has to be noticed when the output is written or flushed, not when it is opened.
  Outcome r = Vshtml("trace -o /dev/full " + doc);
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("cannot write /dev/full"), std::string::npos) << r.err;
}

TEST_F(Cli, AClosedPipeEndsQuietly) {
  std::string big;
  // The trace of 20000 paragraphs is far larger than a pipe holds, so vshtml is still writing when
  // head has its line and leaves.
  for (int i = 0; i < 20000; ++i) big += "<p>paragraph " + std::to_string(i) + "</p>\n";
  std::string doc = Write("big.htm", big);
  const std::string cmd = std::string("'") + VSHTML_BINARY_DIR + "/vshtml' trace '" + doc +
                          "' 2>'" + tmp + "/err' | head -n 1 >/dev/null";
  // Run directly, since Vshtml would send the output to a file. The status is that of head, the
  // last command in the pipe, and says nothing about vshtml, so the test looks at the error text
  // instead.
  std::system(cmd.c_str());
  EXPECT_EQ(Slurp(tmp + "/err"), "");
}

TEST_F(Cli, LinkTargetsResolvedAgainstTheBaseGiven) {
  std::string doc = Write("links.htm", "<a href=\"b/c.html\">c</a> <a href=\"/d\">d</a>");
  EXPECT_EQ(Vshtml("text --links --base http://example.org/a/ " + doc).out,
            "c[1] d[2]\n\nLinks:\n[1] http://example.org/a/b/c.html\n[2] http://example.org/d\n");
  // The document's own base is resolved against the one given.
  std::string based = Write("based.htm", "<base href=\"../x/\"><a href=\"y\">y</a>");
  EXPECT_EQ(Vshtml("text --links --base=http://example.org/a/b/ " + based).out,
            "y[1]\n\nLinks:\n[1] http://example.org/a/x/y\n");
  EXPECT_EQ(Vshtml("text --links " + doc).out, "c[1] d[2]\n\nLinks:\n[1] b/c.html\n[2] /d\n");
}

TEST_F(Cli, WidthSetsTheLineLength) {
  std::string doc = Write("doc.htm", "<p>" + std::string(30, 'a') + " " + std::string(30, 'b') +
                                         " " + std::string(30, 'c') + "</p>");
  const std::string wide = std::string(30, 'a') + " " + std::string(30, 'b') + "\n" +
                           std::string(30, 'c') + "\n";
  EXPECT_EQ(Vshtml("text " + doc).out, wide);
  const std::string narrow =
      std::string(30, 'a') + "\n" + std::string(30, 'b') + "\n" + std::string(30, 'c') + "\n";
  EXPECT_EQ(Vshtml("text --width=40 " + doc).out, narrow);
  EXPECT_EQ(Vshtml("text --width 40 " + doc).out, narrow);
}

// A document of some 12 million output calls, which kept as a list would take well over a
// gigabyte, converted by a vshtml whose address space is limited to 192 MiB: the host writes
// as it goes and holds only the paragraph being laid out.
TEST_F(Cli, ConvertsUnderAnAddressSpaceLimitTooSmallForAllItsCalls) {
#ifdef VSHTML_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  constexpr int kParagraphs = 120000;
  std::string big;
  // A paragraph with a six-digit number takes 89 bytes, so 100 for each keeps the string from
  // being moved as it grows.
  big.reserve(kParagraphs * 100);
  for (int i = 0; i < kParagraphs; ++i)
    big += "<p>paragraph " + std::to_string(i) +
           " has words enough to fill most of a line of text, and a few more.</p>\n";
  const std::string doc = Write("big.htm", big);
  const std::string out = tmp + "/big.txt";
  // The limit has to bind vshtml alone, so it is set in a child between fork and exec; it stays in
  // force across exec and leaves the test process as it was.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit {};
    // 192 shifted left by 20 is 201326592 bytes. Lowering the hard limit as well keeps the program
    // from raising the soft one again.
    limit.rlim_cur = limit.rlim_max = 192ull << 20;
    // The codes 90 and 91 tell a failed setrlimit and a failed exec apart from vshtml's own exit
    // codes. _exit leaves without running the test process's exit handlers or flushing its buffers
    // a second time.
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(90);
    const std::string binary = std::string(VSHTML_BINARY_DIR) + "/vshtml";
    execl(binary.c_str(), "vshtml", "text", doc.c_str(), "-o", out.c_str(),
          static_cast<char*>(nullptr));
    _exit(91);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::string text = Slurp(out);
  EXPECT_EQ(text.rfind("paragraph 0 has words", 0), 0u);
  const std::string last = "paragraph " + std::to_string(kParagraphs - 1) + " has words";
  EXPECT_NE(text.find(last), std::string::npos);
  std::size_t paragraphs = 0;
  // Each paragraph holds " has words" once, close to its start where no line break falls, so the
  // matches count the paragraphs and a lost or doubled one shows.
  for (std::size_t at = text.find(" has words"); at != std::string::npos;
       at = text.find(" has words", at + 1))
    ++paragraphs;
  EXPECT_EQ(paragraphs, static_cast<std::size_t>(kParagraphs));
#endif
}

TEST_F(Cli, TheFormatFollowsAByteOrderMarkUnlessGiven) {
  // The length is given because the bytes contain nulls, at which a plain literal would end. After
  // the mark FF FE come 48 00 and 69 00, "Hi" in little-endian UTF-16.
  std::string doc = Write("wide.htm", std::string("\xFF\xFEH\0i\0", 6));
  Outcome guessed = Vshtml("trace " + doc);
  Outcome given = Vshtml("trace --format 1181 " + doc);
  Outcome plain = Vshtml("trace --format 1101 " + doc);
  EXPECT_EQ(guessed.exit, 0);
  EXPECT_EQ(guessed.out, given.out);
  // Without this the equality above would prove little, as both formats might read the bytes
  // alike.
  EXPECT_NE(guessed.out, plain.out);
}

}  // namespace
