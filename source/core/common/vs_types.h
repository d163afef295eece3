// SPDX-License-Identifier: MIT
/* Fixed-width integer types shared by the filter and its hosts. Valid C and C++. */
#ifndef VS_TYPES_H
#define VS_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VS_EXTERN_C extern "C"
#define VS_BEGIN_C extern "C" {
#define VS_END_C }
#else
#define VS_EXTERN_C extern
#define VS_BEGIN_C
#define VS_END_C
#endif

#if defined(_WIN32)
#define VS_EXPORT __declspec(dllexport)
#else
#define VS_EXPORT __attribute__((visibility("default")))
#endif

typedef uint8_t VS_U8;
typedef uint16_t VS_U16;
typedef uint32_t VS_U32;
typedef int16_t VS_I16;
typedef int32_t VS_I32;

#endif
