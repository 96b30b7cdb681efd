#pragma once
// Everything brodel0 offers is exported from libbrodel0.so; the game libraries
// are built with hidden visibility, so the imports must say so explicitly.
#define BRODEL0_API __attribute__((visibility("default")))
#define QV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
