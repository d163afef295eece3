// SPDX-License-Identifier: MIT
/* A complete host for the vs_html filter, in plain C.

   It opens an HTML file, runs it through the filter's entry points in their order, and prints
   the document's text as UTF-8 followed by the number of calls of each output routine. It
   asks the filter to stop after every paragraph and table-row break, and each time takes a
   checkpoint and resumes from it, as a host that converts in slices does.

     usage: vs_html_host FILE [FORMAT-ID]

   Build it against an installed vs_html with pkg-config:
     cc host.c $(pkg-config --cflags --libs vs_html) -o vs_html_host
   or with CMake (find_package(vs_html), see CMakeLists.txt beside this file). */
#include <errno.h>
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vs_html/so_charset_names.h>
#include <vs_html/vs_html_version.h>
#include <vs_html/vw_entry.h>
#include <vs_html/vw_host.h>

/* ---- the document: a BlockFile over a C stream ---- */

/* The filter calls the operations through the BlockFile record at the start of this one. */
typedef struct FileBlock {
  BlockFile ops;
  FILE* file;
  int readFailed; /* a read failed: the filter ends the document with SOEndOfStream */
} FileBlock;

static int FileClose(BlockFile* block) {
  FileBlock* f = (FileBlock*)block;
  int failed = fclose(f->file) != 0;
  free(f);
  return failed;
}

static int FileRead(BlockFile* block, void* dest, VS_U16 count, VS_U32* bytesRead) {
  FileBlock* f = (FileBlock*)block;
  size_t n = fread(dest, 1, count, f->file);
  *bytesRead = (VS_U32)n;
  if (n < count && ferror(f->file)) {
    f->readFailed = 1;
    return 1;
  }
  return 0; /* 0 bytes and success: the end of the file */
}

static int FileSeek(BlockFile* block, VS_U16 origin, VS_I32 offset) {
  FileBlock* f = (FileBlock*)block;
  return fseek(f->file, offset, origin == BLOCK_SEEK_END ? SEEK_END : SEEK_SET) != 0;
}

static int FileTell(BlockFile* block, VS_U32* position) {
  FileBlock* f = (FileBlock*)block;
  long at = ftell(f->file);
  if (at < 0) return 1;
  *position = (VS_U32)at;
  return 0;
}

/* Opening further files (a document's companions) is not offered: the conversion works
   without it. */
static int FileOpen(BlockFile** result, VS_U16 kind, const void* name, VS_U16 mode) {
  (void)kind;
  (void)name;
  (void)mode;
  *result = NULL;
  return 1;
}

static BlockFile* OpenDocument(const char* path) {
  FileBlock* f = (FileBlock*)calloc(1, sizeof *f);
  if (f == NULL) return NULL;
  f->file = fopen(path, "rb");
  if (f->file == NULL) {
    free(f);
    return NULL;
  }
  f->ops.close = FileClose;
  f->ops.read = FileRead;
  f->ops.seek = FileSeek;
  f->ops.tell = FileTell;
  f->ops.open = FileOpen;
  return &f->ops;
}

/* ---- the host's state, found again from the two user values ---- */

typedef struct Host {
  unsigned long calls[SO_ROUTINE_COUNT + 1]; /* by routine id */
  int ended;                                 /* SOPutBreak(2) or SOEndOfStream came */
  int reading;                               /* inside VwStreamRead */
  int cutShort;                              /* SOEndOfStream during a read: a failure */
  int hidden;                                /* depth of property and hidden ranges */
  VS_U32 charSet;                            /* the host code SOSetCharSet announced last */
  iconv_t converter;                         /* from charSet to UTF-8 */
  char pending[512];                         /* bytes of characters not yet converted */
  size_t pendingLength;
  VS_U32 nextString; /* references that SOStoreString writes: 1, 2, 3 ... */
  char* strings;     /* each stored string as a line "REFERENCE TEXT", in UTF-8 */
  size_t stringsLength;
  VS_U32 nextTagDef; /* words that SOBeginTagDef writes: 1, 2, 3 ... */
} Host;

/* A 64-bit host passes its pointer as two 32-bit halves: user1 the low, user2 the high. */
static Host* HostOf(VS_U32 user1, VS_U32 user2) {
  return (Host*)(uintptr_t)(((uint64_t)user2 << 32) | user1);
}

/* Writes UTF-8 text to standard output without its control characters: a terminal would act on
   them, so only the tab and the line feed are written (C0 controls, DEL and the C1 controls
   U+0080 to U+009F are dropped). */
static void WriteText(const char* text, size_t length) {
  const unsigned char* p = (const unsigned char*)text;
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    int control = (p[i] < 0x20 && p[i] != '\t' && p[i] != '\n') || p[i] == 0x7F;
    int c1 = p[i] == 0xC2 && i + 1 < length && p[i + 1] >= 0x80 && p[i + 1] <= 0x9F;
    if (!control && !c1) continue;
    fwrite(text + start, 1, i - start, stdout);
    if (c1) ++i;
    start = i + 1;
  }
  fwrite(text + start, 1, length - start, stdout);
}

/* Converts the pending bytes to UTF-8 on standard output. A sequence iconv cannot read
   becomes U+FFFD. */
static void Flush(Host* h) {
  char* in = h->pending;
  size_t inLeft = h->pendingLength;
  while (inLeft > 0) {
    char out[1024];
    char* to = out;
    size_t outLeft = sizeof out;
    size_t rc = (size_t)-1;
    errno = EILSEQ; /* without a converter (a set iconv lacks) every unit is unreadable */
    if (h->converter != (iconv_t)-1) rc = iconv(h->converter, &in, &inLeft, &to, &outLeft);
    WriteText(out, (size_t)(to - out));
    if (rc == (size_t)-1 && errno != E2BIG) {
      /* One unreadable unit: two bytes in UTF-16, else one. */
      size_t skip = h->charSet == SO_CS_UNICODE && inLeft >= 2 ? 2 : 1;
      fputs("\xEF\xBF\xBD", stdout);
      in += skip;
      inLeft -= skip;
    }
  }
  h->pendingLength = 0;
}

static void Text(Host* h, const char* utf8) {
  Flush(h);
  fputs(utf8, stdout);
}

static void SelectCharSet(Host* h, VS_U32 hostCode) {
  if (hostCode == h->charSet && h->converter != (iconv_t)-1) return;
  Flush(h);
  if (h->converter != (iconv_t)-1) iconv_close(h->converter);
  h->charSet = hostCode;
  h->converter = (iconv_t)-1;
  for (unsigned choice = 0; SOCharSetName(hostCode, choice) != NULL; ++choice) {
    h->converter = iconv_open("UTF-8", SOCharSetName(hostCode, choice));
    if (h->converter != (iconv_t)-1) break;
  }
}

/* ---- the output routines ---- */

static VS_U16 PutChar(VS_U16 ch, VS_U32 user1, VS_U32 user2) {
  Host* h = HostOf(user1, user2);
  h->calls[SO_PUTCHAR]++;
  if (h->hidden > 0) return 0;
  unsigned char bytes[2];
  size_t n = SOCharBytes(h->charSet, ch, bytes);
  /* A full buffer is converted, but never between the two halves of a surrogate pair: two
     bytes stay free for the low half. */
  int lowHalf = h->charSet == SO_CS_UNICODE && ch >= 0xDC00 && ch <= 0xDFFF;
  if (h->pendingLength + n > sizeof h->pending - 2 && !lowHalf) Flush(h);
  memcpy(h->pending + h->pendingLength, bytes, n);
  h->pendingLength += n;
  return 0;
}

static VS_U16 PutSpecialChar(VS_U16 kind, VS_U32 user1, VS_U32 user2) {
  Host* h = HostOf(user1, user2);
  h->calls[SO_PUTSPECIALCHAR]++;
  if (h->hidden > 0) return 0;
  if (kind == SO_SPECIAL_TAB || kind == SO_SPECIAL_CELLSEPARATOR) Text(h, "\t");
  if (kind == SO_SPECIAL_LINEBREAK) Text(h, "\n");
  return 0;
}

/* Every paragraph and row break asks the filter to stop: the read returns after the current
   token and the host takes a checkpoint. The end of the document ends the conversion. */
static VS_U16 PutBreak(VS_U16 type, VS_U32 zero, VS_U32 user1, VS_U32 user2) {
  Host* h = HostOf(user1, user2);
  (void)zero;
  h->calls[SO_PUTBREAK]++;
  switch (type) {
    case SO_BREAK_PARAGRAPH:
    case SO_BREAK_ROW:
      Text(h, "\n");
      return 1;
    case SO_BREAK_CELL:
      Text(h, "\t");
      return 0;
    case SO_BREAK_DOCUMENT:
      Flush(h);
      h->ended = 1;
      return 0;
    default:
      return 0;
  }
}

static VS_U16 EndOfStream(VS_U32 zero, VS_U32 user1, VS_U32 user2) {
  Host* h = HostOf(user1, user2);
  (void)zero;
  h->calls[SO_ENDOFSTREAM]++;
  Flush(h);
  h->ended = 1;
  /* From VwStreamOpen: a format the filter does not convert. From a read: memory ran out or a
     read of the file failed, and the document ends here (the filter still closes it with
     SOPutBreak(2)). */
  if (h->reading) h->cutShort = 1;
  return 0;
}

static VS_U16 SetCharSet(VS_U32 hostCode, VS_U32 user1, VS_U32 user2) {
  Host* h = HostOf(user1, user2);
  h->calls[SO_SETCHARSET]++;
  SelectCharSet(h, hostCode);
  return 0;
}

/* Document properties and hidden content are left out of the text. */
static VS_U16 BeginTaggedRange(VS_U32 classCode, VS_U32 number, const void* record, VS_U32 user1,
                               VS_U32 user2) {
  Host* h = HostOf(user1, user2);
  (void)number;
  (void)record;
  h->calls[SO_BEGINTAGGEDRANGE]++;
  if (classCode == SO_RANGE_PROPERTY || classCode == SO_RANGE_HIDDEN) {
    Flush(h);
    h->hidden++;
  }
  return 0;
}

static VS_U16 EndTaggedRange(VS_U32 classCode, VS_U32 number, VS_U32 user1, VS_U32 user2) {
  Host* h = HostOf(user1, user2);
  (void)number;
  h->calls[SO_ENDTAGGEDRANGE]++;
  if ((classCode == SO_RANGE_PROPERTY || classCode == SO_RANGE_HIDDEN) && h->hidden > 0) {
    Flush(h);
    h->hidden--;
  }
  return 0;
}

/* A stored string in UTF-8. Its units are in the set announced last: under any set but
   Unicode, bytes of that set; under Unicode, UTF-16 code units when one is above 0xFF (a string
   the document's set could not hold is stored so, whole), otherwise the page's own bytes (UTF-8
   in a UTF-8 page, code page 1252 in a code page 1252 page: taken as UTF-8 when they form it). */
static size_t StringToUtf8(VS_U32 charSet, const VS_U16* text, VS_U32 length, char* out,
                           size_t outSize) {
  unsigned char bytes[2048];
  size_t n = 0;
  int wide = 0;
  for (VS_U32 i = 0; i < length; ++i) wide |= text[i] > 0xFF;
  const char* from = NULL;
  for (VS_U32 i = 0; i < length && n + 2 <= sizeof bytes; ++i) {
    if (charSet == SO_CS_UNICODE && wide) {
      bytes[n++] = (unsigned char)(text[i] & 0xFF);
      bytes[n++] = (unsigned char)(text[i] >> 8);
    } else {
      bytes[n++] = (unsigned char)text[i];
    }
  }
  if (charSet == SO_CS_UNICODE) {
    from = wide ? "UTF-16LE" : "UTF-8";
    if (!wide) { /* bytes that do not form UTF-8 are code page 1252 */
      iconv_t probe = iconv_open("UTF-8", "UTF-8");
      char* in = (char*)bytes;
      size_t inLeft = n, outLeft = outSize;
      char* to = out;
      if (probe != (iconv_t)-1 && iconv(probe, &in, &inLeft, &to, &outLeft) == (size_t)-1)
        from = "CP1252";
      if (probe != (iconv_t)-1) iconv_close(probe);
    }
  }
  iconv_t cd = (iconv_t)-1;
  for (unsigned choice = 0; from == NULL && SOCharSetName(charSet, choice) != NULL; ++choice) {
    cd = iconv_open("UTF-8", SOCharSetName(charSet, choice));
    if (cd != (iconv_t)-1) break;
  }
  if (from != NULL) cd = iconv_open("UTF-8", from);
  char* in = (char*)bytes;
  size_t inLeft = n, outLeft = outSize - 1;
  char* to = out;
  while (inLeft > 0 && outLeft > 3) {
    if (cd != (iconv_t)-1 && iconv(cd, &in, &inLeft, &to, &outLeft) != (size_t)-1) break;
    if (errno == E2BIG) break;
    memcpy(to, "\xEF\xBF\xBD", 3); /* a unit iconv cannot read */
    to += 3;
    outLeft -= 3;
    ++in;
    --inLeft;
  }
  if (cd != (iconv_t)-1) iconv_close(cd);
  *to = 0;
  return (size_t)(to - out);
}

static VS_U16 StoreString(const VS_U16* text, VS_U32 format, VS_U32 length, VS_U32* reference,
                          VS_U32 user1, VS_U32 user2) {
  Host* h = HostOf(user1, user2);
  (void)format;
  h->calls[SO_STORESTRING]++;
  *reference = ++h->nextString;
  char utf8[4096];
  size_t n = StringToUtf8(h->charSet, text, length, utf8, sizeof utf8);
  char* grown = (char*)realloc(h->strings, h->stringsLength + n + 16);
  if (grown == NULL) return 0;
  h->strings = grown;
  h->stringsLength += (size_t)sprintf(h->strings + h->stringsLength, "%lu ",
                                      (unsigned long)*reference);
  memcpy(h->strings + h->stringsLength, utf8, n);
  h->stringsLength += n;
  h->strings[h->stringsLength++] = '\n';
  return 0;
}

static VS_U16 BeginTagDef(VS_U32* word, VS_U32 user1, VS_U32 user2) {
  Host* h = HostOf(user1, user2);
  h->calls[SO_BEGINTAGDEF]++;
  *word = ++h->nextTagDef;
  return 0;
}

/* The routines whose arguments this host does not need: they only count. */
#define COUNT(id) (HostOf(user1, user2)->calls[id]++, (VS_U16)0)
#define UNUSED(x) (void)(x)

static VS_U16 SetFontSize(VS_U16 halfPoints, VS_U32 user1, VS_U32 user2) {
  UNUSED(halfPoints);
  return COUNT(SO_SETFONTSIZE);
}
static VS_U16 StartSection(VS_U32 a, VS_U32 b, VS_U32 c, VS_U32 user1, VS_U32 user2) {
  UNUSED(a), UNUSED(b), UNUSED(c);
  return COUNT(SO_STARTSECTION);
}
static VS_U16 SelectFontById(VS_U32 number, VS_U32 user1, VS_U32 user2) {
  UNUSED(number);
  return COUNT(SO_SELECTFONTBYID);
}
static VS_U16 SelectFontByName(VS_U32 one, const char* face, VS_U32 user1, VS_U32 user2) {
  UNUSED(one), UNUSED(face);
  return COUNT(SO_SELECTFONTBYNAME);
}
static VS_U16 SetParaSpacing(VS_U32 mode, VS_U32 value, VS_U32 before, VS_U32 after,
                             VS_U32 user1, VS_U32 user2) {
  UNUSED(mode), UNUSED(value), UNUSED(before), UNUSED(after);
  return COUNT(SO_SETPARASPACING);
}
static VS_U16 BeginFontTable(VS_U32 user1, VS_U32 user2) { return COUNT(SO_BEGINFONTTABLE); }
static VS_U16 PutFontTableEntry(VS_U32 number, VS_U32 family, const char* face, VS_U32 user1,
                                VS_U32 user2) {
  UNUSED(number), UNUSED(family), UNUSED(face);
  return COUNT(SO_PUTFONTTABLEENTRY);
}
static VS_U16 EndFontTable(VS_U32 user1, VS_U32 user2) { return COUNT(SO_ENDFONTTABLE); }
static VS_U16 BeginTable(VS_U32 user1, VS_U32 user2) { return COUNT(SO_BEGINTABLE); }
static VS_U16 EndTable(VS_U32 user1, VS_U32 user2) { return COUNT(SO_ENDTABLE); }
static VS_U16 PutGraphicObject(const void* graphic, VS_U32 user1, VS_U32 user2) {
  UNUSED(graphic);
  return COUNT(SO_PUTGRAPHICOBJECT);
}
static VS_U16 PutRuleBorder(const void* rule, VS_U32 colour, VS_U32 shade, VS_U32 width,
                            VS_U32 height, VS_U32 user1, VS_U32 user2) {
  UNUSED(rule), UNUSED(colour), UNUSED(shade), UNUSED(width), UNUSED(height);
  return COUNT(SO_PUTRULEBORDER);
}
static VS_U16 BeginNote(VS_U32 kind, VS_U32 number, VS_U32 user1, VS_U32 user2) {
  UNUSED(kind), UNUSED(number);
  return COUNT(SO_BEGINNOTE);
}
static VS_U16 PutRowFormat(const void* row, VS_U32 user1, VS_U32 user2) {
  UNUSED(row);
  return COUNT(SO_PUTROWFORMAT);
}
static VS_U16 SetTextColor(VS_U32 mode, VS_U32 colour, VS_U32 user1, VS_U32 user2) {
  UNUSED(mode), UNUSED(colour);
  return COUNT(SO_SETTEXTCOLOR);
}
static VS_U16 PutCellFormat(const void* cell, VS_U32 user1, VS_U32 user2) {
  UNUSED(cell);
  return COUNT(SO_PUTCELLFORMAT);
}
static VS_U16 SetAttribute(VS_U32 key, VS_U32 value1, VS_U32 value2, VS_U32 value3,
                           VS_U32 user1, VS_U32 user2) {
  UNUSED(key), UNUSED(value1), UNUSED(value2), UNUSED(value3);
  return COUNT(SO_SETATTRIBUTE);
}

/* Each member has the type of its routine: a function of another type does not compile. */
static const SORoutineSet kRoutines = {
    .putChar = PutChar,
    .putSpecialChar = PutSpecialChar,
    .setFontSize = SetFontSize,
    .putBreak = PutBreak,
    .startSection = StartSection,
    .endOfStream = EndOfStream,
    .selectFontById = SelectFontById,
    .selectFontByName = SelectFontByName,
    .setParaSpacing = SetParaSpacing,
    .beginFontTable = BeginFontTable,
    .putFontTableEntry = PutFontTableEntry,
    .endFontTable = EndFontTable,
    .beginTable = BeginTable,
    .endTable = EndTable,
    .putGraphicObject = PutGraphicObject,
    .putRuleBorder = PutRuleBorder,
    .beginTaggedRange = BeginTaggedRange,
    .endTaggedRange = EndTaggedRange,
    .storeString = StoreString,
    .beginNote = BeginNote,
    .putRowFormat = PutRowFormat,
    .setTextColor = SetTextColor,
    .setCharSet = SetCharSet,
    .beginTagDef = BeginTagDef,
    .putCellFormat = PutCellFormat,
    .setAttribute = SetAttribute,
};

/* The routine names, for the summary: one for each routine of the registry in so_routines.h. */
static const struct {
  VS_U16 id;
  const char* name;
} kNames[] = {
#define NAME_ROW(ID, Name, member, id, shown, params) {SO_##ID, "SO" #Name},
    SO_ROUTINES(NAME_ROW)
#undef NAME_ROW
};

/* ---- the conversion ---- */

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s FILE [FORMAT-ID]   (vs_html %s)\n", argv[0],
            VS_HTML_VERSION_STRING);
    return 2;
  }
  VS_U16 formatId = argc == 3 ? (VS_U16)strtoul(argv[2], NULL, 10) : FI_HTML;

  /* The library that runs must have the interface of the headers: the same major version. */
  const char* running = NULL;
  if (VsHtmlVersion(&running) / 10000 != VS_HTML_VERSION_MAJOR) {
    fprintf(stderr, "%s: vs_html %s runs, but this host was built for %s\n", argv[0], running,
            VS_HTML_VERSION_STRING);
    return 1;
  }

  /* The filter's entry points, from its routine table. */
  VwEntry table[VW_SLOT_COUNT];
  memset(table, 0, sizeof table);
  VwGetRtns(table, VW_INTERFACE_VERSION);
  VwGetInfoFn getInfo = (VwGetInfoFn)table[VW_SLOT_GETINFO];
  VwAllocProcFn allocProc = (VwAllocProcFn)table[VW_SLOT_ALLOCPROC];
  VwFreeProcFn freeProc = (VwFreeProcFn)table[VW_SLOT_FREEPROC];
  VwLocalUpFn localUp = (VwLocalUpFn)table[VW_SLOT_LOCALUP];
  VwLocalDownFn localDown = (VwLocalDownFn)table[VW_SLOT_LOCALDOWN];
  VwSetSoRtnFn setSoRtn = (VwSetSoRtnFn)table[VW_SLOT_SETSORTN];
  VwSetUserFn setUser = (VwSetUserFn)table[VW_SLOT_SETUSER];
  VwStreamOpenFn streamOpen = (VwStreamOpenFn)table[VW_SLOT_STREAMOPEN];
  VwStreamSectionFn streamSection = (VwStreamSectionFn)table[VW_SLOT_STREAMSECTION];
  VwStreamReadFn streamRead = (VwStreamReadFn)table[VW_SLOT_STREAMREAD];
  VwStreamTellFn streamTell = (VwStreamTellFn)table[VW_SLOT_STREAMTELL];
  VwStreamSeekFn streamSeek = (VwStreamSeekFn)table[VW_SLOT_STREAMSEEK];
  VwGetDataFn getData = (VwGetDataFn)table[VW_SLOT_GETDATA];
  VwSetDataFn setData = (VwSetDataFn)table[VW_SLOT_SETDATA];
  VwStreamCloseFn streamClose = (VwStreamCloseFn)table[VW_SLOT_STREAMCLOSE];

  /* The checkpoint area is a plain byte block of the size query 1 gives. */
  VS_U16 saveSize = 0;
  if (getInfo(&saveSize, VW_INFO_SAVESIZE, NULL) == 0 || saveSize == 0) return 1;
  unsigned char* checkpoint = (unsigned char*)malloc(saveSize);

  BlockFile* document = OpenDocument(argv[1]);
  if (document == NULL || checkpoint == NULL) {
    fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
    free(checkpoint);
    return 1;
  }
  Host* host = (Host*)calloc(1, sizeof *host);
  HtmlProc* proc = allocProc();
  CharStream* stream = NULL;
  if (host != NULL && proc != NULL) localUp(document, &stream, proc);
  if (stream == NULL) {
    fprintf(stderr, "%s: out of memory\n", argv[0]);
    freeProc(proc);
    free(host);
    document->close(document);
    free(checkpoint);
    return 1;
  }
  host->converter = (iconv_t)-1;
  SelectCharSet(host, SO_CS_UNICODE);

  /* After VwLocalUp, which sets every routine to SODummy: the routines, then the user values. */
  SOInstallRoutines(&kRoutines, setSoRtn, proc);
  uintptr_t address = (uintptr_t)host;
  setUser((VS_U32)address, (VS_U32)((uint64_t)address >> 32), proc);

  VwFilterInfo info;
  memset(&info, 0, sizeof info);
  unsigned long reads = 0, resumes = 0;
  streamOpen(stream, formatId, 0, &info, proc);
  if (!host->ended) { /* an id the filter does not convert ends at once */
    streamSection(stream, proc);
    while (!host->ended) {
      unsigned long before = 0;
      for (int id = 1; id <= SO_ROUTINE_COUNT; ++id) before += host->calls[id];
      host->reading = 1;
      streamRead(stream, proc);
      host->reading = 0;
      ++reads;
      if (host->ended) break;
      unsigned long after = 0;
      for (int id = 1; id <= SO_ROUTINE_COUNT; ++id) after += host->calls[id];
      if (after == before) {
        fprintf(stderr, "%s: the filter made no progress\n", argv[0]);
        break;
      }
      /* The read stopped at a break: checkpoint, then resume from the checkpoint. */
      streamTell(stream, proc);
      getData(checkpoint, proc);
      setData(checkpoint, proc);
      if (streamSeek(stream, proc) != 0) {
        fprintf(stderr, "%s: cannot return to the checkpoint\n", argv[0]);
        break;
      }
      ++resumes;
    }
  }
  streamClose(stream, proc);
  BlockFile* underlying = NULL;
  localDown(stream, &underlying, proc);
  freeProc(proc);
  int readFailed = ((FileBlock*)underlying)->readFailed;
  underlying->close(underlying);

  Flush(host);
  printf("\n-- %s: %lu reads, %lu resumes from a checkpoint\n", info.name, reads, resumes);
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
    if (host->calls[kNames[i].id] != 0)
      printf("%s %lu\n", kNames[i].name, host->calls[kNames[i].id]);
  if (host->stringsLength > 0) {
    printf("-- stored strings\n");
    WriteText(host->strings, host->stringsLength);
  }
  free(host->strings);
  if (host->converter != (iconv_t)-1) iconv_close(host->converter);
  int ok = host->ended && !host->cutShort;
  if (host->cutShort)
    fprintf(stderr, "%s: %s: the document is cut short\n", argv[0],
            readFailed ? "read error" : "out of memory");
  free(host);
  free(checkpoint);
  return ok ? 0 : 1;
}
