// SPDX-License-Identifier: MIT
/* The host's block-file handle: a record whose first fields are the host's file operations.
   Every operation returns 0 for success and any other value for failure. Valid C and C++. */
#ifndef VS_BLOCKFILE_H
#define VS_BLOCKFILE_H

#include "vs_types.h"

VS_BEGIN_C

typedef struct BlockFile BlockFile;

/* Seek origins of the block-file seek operation. */
#define BLOCK_SEEK_SET 0
#define BLOCK_SEEK_END 2

/* Kinds passed to the open operation. */
#define BLOCK_OPEN_BY_NAME 1
#define BLOCK_OPEN_BESIDE 9

typedef int (*BlockCloseFn)(BlockFile* file);
typedef int (*BlockReadFn)(BlockFile* file, void* dest, VS_U16 count, VS_U32* bytesRead);
typedef int (*BlockSeekFn)(BlockFile* file, VS_U16 origin, VS_I32 offset);
typedef int (*BlockTellFn)(BlockFile* file, VS_U32* position);
/* open takes the result pointer first instead of the handle. */
typedef int (*BlockOpenFn)(BlockFile** result, VS_U16 kind, const void* name, VS_U16 mode);

struct BlockFile {
  BlockCloseFn close; /* 1 */
  BlockReadFn read;   /* 2 */
  void* unused3;      /* 3: not called by the filter */
  BlockSeekFn seek;   /* 4 */
  BlockTellFn tell;   /* 5 */
  void* unused6;      /* 6: not called by the filter */
  BlockOpenFn open;   /* 7 */
};

/* Record passed as the name of an open of kind BLOCK_OPEN_BESIDE: the parent file and the base
   name of the file looked for beside it. */
typedef struct BlockOpenBeside {
  BlockFile* parent;
  char name[256];
} BlockOpenBeside;

VS_END_C

#endif
